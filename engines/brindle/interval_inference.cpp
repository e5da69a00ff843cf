#include "engines/brindle/interval_inference.hpp"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <utility>

#include "api/delta_certificate.hpp"
#include "api/delta_split.hpp"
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

// Each column of the matrix divided by its largest entry; all-zero columns
// stay zero.
std::vector<std::vector<double>> normalise_columns(std::vector<std::vector<unsigned>> const& m,
                                                   unsigned columns) {
  std::vector<std::vector<double>> out(m.size(), std::vector<double>(columns, 0.0));
  for (unsigned j = 0; j < columns; ++j) {
    unsigned largest = 0;
    for (auto const& row : m) largest = std::max(largest, row[j]);
    if (largest == 0) continue;
    for (std::size_t k = 0; k < m.size(); ++k) out[k][j] = double(m[k][j]) / double(largest);
  }
  return out;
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

void interval_inference::generate_info(std::vector<std::vector<unsigned>>& counts,
                                       std::vector<std::vector<unsigned>>& depths,
                                       std::vector<std::vector<bool>>& transcendental,
                                       std::vector<std::vector<bool>>& even,
                                       std::vector<unsigned> const& lower,
                                       std::vector<unsigned> const& upper) const {
  std::size_t k = 0;
  for (auto const& c : model->constraints()) {
    if (!is_marked(*c, lower, upper)) continue;
    zeph::recursive_short_cut_walk(c, count_eval(counts[k], depths[k], transcendental[k], even[k], *model));
    ++k;
  }
}

std::vector<double> interval_inference::constraint_scores(std::vector<unsigned> const& lower,
                                                          std::vector<unsigned> const& upper,
                                                          std::vector<double> excess,
                                                          double largest_excess) const {
  unsigned const nvars = model->number_of_variables();
  std::size_t const marked = excess.size();
  std::vector<std::vector<unsigned>> n(marked, std::vector<unsigned>(nvars, 0));
  std::vector<std::vector<unsigned>> p(marked, std::vector<unsigned>(nvars, 0));
  std::vector<std::vector<bool>> t(marked, std::vector<bool>(nvars, false));
  std::vector<std::vector<bool>> e(marked, std::vector<bool>(nvars, false));
  generate_info(n, p, t, e, lower, upper);
  auto const n_norm = normalise_columns(n, nvars);
  auto const p_norm = normalise_columns(p, nvars);

  // An infinite excess makes all finite ones negligible: only whether a
  // constraint's excess is infinite then counts.
  for (double& x : excess)
    x = largest_excess > DBL_MAX ? (x > DBL_MAX ? 1.0 : 0.0) : x / largest_excess;

  // Each marked constraint adds to the sums of its own variables only, in
  // constraint order, so a variable's sum is added up as a walk over all
  // constraints would, at a cost of the constraints' sizes.
  std::vector<double> sums(nvars, 0.0);
  std::size_t k = 0;
  for (auto const& c : model->constraints()) {
    if (!is_marked(*c, lower, upper)) continue;
    for (unsigned j : c->var_indicator.variables())
      if (j < nvars)
        sums[j] += excess[k] + n_norm[k][j] + p_norm[k][j] + (t[k][j] ? 1.0 : 0.0) + (e[k][j] ? 1.0 : 0.0);
    ++k;
  }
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
  std::vector<zeph::interval> cache(nnodes, zeph::interval(0.0, 0.0));
  zeph::variable_indicator all(static_cast<int>(nvars));
  all.set(0, static_cast<int>(nvars));
  zeph::interval_eval const eval(box, &cache, *model, &all, false);

  double largest_excess = -std::numeric_limits<double>::infinity();
  std::vector<double> excess_list;
  for (auto const& c : model->constraints()) {
    double excess = 0.0;
    if (!annotate_node(c, lower, upper, zeph::recursive_short_cut_walk(c, eval), excess)) continue;
    if (excess > largest_excess) largest_excess = excess;
    excess_list.push_back(excess);
  }

  std::vector<double> scores;
  if (excess_list.empty()) {
    // Nothing sticks out: rank by the objective's marks alone.
    zeph::model::walker const objective = model->objective();
    if (!objective.empty()) {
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
