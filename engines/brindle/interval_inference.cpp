#include "engines/brindle/interval_inference.hpp"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <utility>

#include "api/delta_certificate.hpp"
#include "api/delta_split.hpp"
#include "api/evaluators/constraint_enclosures.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/exceptions.hpp"
#include "engines/brindle/interval_inference_count.hpp"
#include "engines/brindle/interval_inference_sort.hpp"

namespace zeph_im {

namespace {

constexpr unsigned default_max_splits = 10;

bool is_marked(zeph::expression_node const& n, std::vector<unsigned> const& lower,
               std::vector<unsigned> const& upper) {
  return lower[n.node_num] != 0 || upper[n.node_num] != 0;
}

}  // namespace

interval_inference::interval_inference(gptr<zeph::work_node> const& node,
                                       std::vector<unsigned> const* node_order)
    : inference_engine(node, "Interval Inference Splitter"), node_order(node_order) {
  bind(node);
}

void interval_inference::bind(gptr<zeph::work_node> const& node) {
  zeph::work_node const& w = *node;
  model = w.model_handle ? &**w.model_handle : nullptr;
  ranges = &w.ranges;
}

bool interval_inference::update_engine(gptr<zeph::work_node> const& node) {
  inference_engine::update_engine(node);
  bind(node);
  return true;
}

zeph::ie_return_type interval_inference::infer(zeph::control_data const& data) {
  bool const split = data.check_service("split");
  if (!split && !data.check_service("hard variables"))
    throw zeph::inference_engine_exception(name + ": unknown service!");
  if (model == nullptr) return zeph::ie_return_type("no model defined!", -1);

  zeph::basic_alltype const& cap = data.sfind("max splits");
  max_splits = cap.empty() ? default_max_splits : cap.nu();
  max_splits = std::min(max_splits, model->number_of_variables());

  std::vector<unsigned> chosen;
  chosen.reserve(max_splits);
  generate_split_variable(chosen);

  zeph::ie_return_type result("SUCCESS", 0);
  if (split) {
    std::vector<std::pair<zeph::interval, zeph::interval>> halves;
    for (unsigned& i : chosen) {
      i = model->var(i)->node_num;
      zeph::interval const& range = (*ranges)[i];
      double const m = range.safeguarded_mid();
      halves.emplace_back(zeph::interval(range.lo, m), zeph::interval(m, range.hi));
    }
    // With nothing chosen this is one branch holding an empty bound change,
    // which callers that ignore the code apply harmlessly.
    zeph::split_delta delta("split");
    delta.add_multisplit(chosen, halves);
    result += std::make_pair(static_cast<zeph::delta_base*>(&delta), 1.0);
  } else {
    result.set_information("hard variables", zeph::basic_alltype(chosen), false);
  }
  if (chosen.empty()) {
    result.state = "no valid split coordinate";
    result.code = -2;
  }
  return result;
}

bool interval_inference::annotate_node(zeph::model::walker const& node, std::vector<unsigned>& lower,
                                       std::vector<unsigned>& upper, zeph::interval enclosure,
                                       double& excess) const {
  zeph::interval const& bounds = node->bounds;
  unsigned const v = node->node_num;
  double const a = enclosure.lo, b = enclosure.hi;
  if (a >= bounds.lo && b <= bounds.hi) return false;
  double const up = b == bounds.hi ? 0.0 : b - bounds.hi;
  double const down = a == bounds.lo ? 0.0 : bounds.lo - a;
  if (up == down) {
    lower[v] += 1;
    upper[v] += 1;
    excess = up;
  } else if (up > down) {
    upper[v] += 2;
    excess = up;
  } else {
    lower[v] += 2;
    excess = down;
  }
  return true;
}

std::vector<std::span<interval_inference::variable_counts const>> interval_inference::generate_info(
    std::vector<unsigned> const& lower, std::vector<unsigned> const& upper) const {
  std::vector<std::span<variable_counts const>> rows;
  auto const& constraints = model->constraints();
  rows.reserve(constraints.size());
  for (std::size_t k = 0; k < constraints.size(); ++k)
    if (is_marked(*constraints[k], lower, upper)) rows.emplace_back(constraint_counts(*model, k));
  return rows;
}

std::vector<double> interval_inference::constraint_scores(std::vector<unsigned> const& lower,
                                                          std::vector<unsigned> const& upper,
                                                          std::vector<double> excess,
                                                          double largest_excess) const {
  unsigned const nvars = model->number_of_variables();
  std::vector<std::span<variable_counts const>> const rows = generate_info(lower, upper);
  // Each count divided by the largest in its variable's column; a column
  // without occurrences contributes nothing.
  std::vector<unsigned> largest_count(nvars, 0), largest_depth(nvars, 0);
  for (auto const& row : rows)
    for (variable_counts const& v : row) {
      largest_count[v.variable] = std::max(largest_count[v.variable], v.count);
      largest_depth[v.variable] = std::max(largest_depth[v.variable], v.depth);
    }
  auto const share = [](unsigned x, unsigned largest) { return largest == 0 ? 0.0 : double(x) / double(largest); };

  // An infinite excess makes all finite ones negligible: only whether a
  // constraint's excess is infinite then counts.
  for (double& x : excess)
    x = largest_excess > DBL_MAX ? (x > DBL_MAX ? 1.0 : 0.0) : x / largest_excess;

  // The sums run over the marked constraints in model order, as the ranking
  // has always added them.
  std::vector<double> sums(nvars, 0.0);
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (variable_counts const& v : rows[k])
      sums[v.variable] += excess[k] + share(v.count, largest_count[v.variable]) +
                          share(v.depth, largest_depth[v.variable]) + (v.transcendental ? 1.0 : 0.0) +
                          (v.even ? 1.0 : 0.0);
  std::vector<double> scores(nvars);
  // The mark counters are read at position j, the variable's index, not at
  // its node's number: the ranking has always been tuned that way.
  for (unsigned j = 0; j < nvars; ++j) scores[j] = lower[j] + upper[j] + sums[j] / 5.0;
  return scores;
}

void interval_inference::generate_split_variable(std::vector<unsigned>& chosen) const {
  chosen.clear();
  unsigned const nvars = model->number_of_variables();
  unsigned const nnodes = model->number_of_nodes();
  std::vector<unsigned> lower(nnodes, 0), upper(nnodes, 0);
  std::vector<zeph::interval> box(nvars);
  for (unsigned i = 0; i < nvars; ++i) box[i] = (*ranges)[model->var(i)->node_num];
  std::vector<zeph::model::walker> const& constraints = model->constraints();
  std::vector<zeph::interval> const enclosures = zeph::constraint_enclosures(*model, box);
  double largest_excess = -std::numeric_limits<double>::infinity();
  std::vector<double> excess_list;
  excess_list.reserve(constraints.size());
  for (std::size_t k = 0; k < constraints.size(); ++k) {
    double excess = 0.0;
    if (!annotate_node(constraints[k], lower, upper, enclosures[k], excess)) continue;
    if (excess > largest_excess) largest_excess = excess;
    excess_list.push_back(excess);
  }

  std::vector<double> scores;
  if (excess_list.empty()) {
    // Nothing sticks out: rank by the objective's marks alone.
    zeph::model::walker const objective = model->objective();
    if (!objective.empty()) {
      zeph::variable_indicator all(static_cast<int>(nvars));
      all.set(0, static_cast<int>(nvars));
      zeph::interval_eval const eval(box, nullptr, *model, &all, false);
      double excess = 0.0;
      annotate_node(objective, lower, upper,
                    zeph::recursive_short_cut_walk(objective, eval) * double(model->objective_factor()),
                    excess);
    }
    scores.resize(nvars);
    for (unsigned j = 0; j < nvars; ++j) scores[j] = lower[j] + upper[j];
  } else {
    scores = constraint_scores(lower, upper, std::move(excess_list), largest_excess);
  }

  // The mean lies between the smallest and the largest score, but its
  // rounding can lift it above a set of equal scores (three times 0.4) and
  // drop every variable; held at the largest score, it keeps at least the
  // best ones.
  double sum = 0.0, largest = -std::numeric_limits<double>::infinity();
  for (double s : scores) {
    sum += s;
    if (s > largest) largest = s;
  }
  double const mean = std::min(sum / nvars, largest);
  std::vector<unsigned> order(nvars);
  for (unsigned j = 0; j < nvars; ++j) order[j] = j;
  pair_sort(scores, order, score_ranks_before);
  for (unsigned j = 0; j < nvars && chosen.size() < max_splits; ++j) {
    if (scores[j] < mean) break;  // a score that is not a number is never below
    chosen.push_back(order[j]);
  }
}

}  // namespace zeph_im
