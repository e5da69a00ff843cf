#include "zephos/lopt_schedule.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/problem_session.hpp"

namespace {

// A box whose objective lower bound is within this (relative) of the best
// value cannot offer a point worth the run, and a run that ends within it
// of the best end has found the same local optimum (or one no better).
constexpr double gain_tolerance = 1e-6;

// Whether value (a box's lower bound, a run's end) lies below best by more
// than the gain tolerance; anything does when best is not finite.
bool better_than(double value, double best) {
  return !std::isfinite(best) || value < best - gain_tolerance * std::fmax(1.0, std::fabs(best));
}

bool may_hold_better_point(zeph::work_node const& node) {
  double const best = zeph_hcs::best_verified_value(node);
  return better_than(zeph::objective_range(zeph_hcs::model_of(node), node.ranges).inf(), best);
}

// Whether the box holds the best point a local optimization (or the
// heuristic search) found: a run from it would most likely end there again,
// so only boxes away from it are a new region worth the run.
bool holds_candidate(zeph::work_node const& node) {
  std::vector<double> const& x = zeph_hcs::session_of(node).steps.candidate;
  if (x.empty()) return false;
  zeph::model const& m = zeph_hcs::model_of(node);
  std::size_t k = 0;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(zeph::ex_original)) continue;
    if (k >= x.size() || !zeph_hcs::range_in(node.ranges, m, m.var(j)->node_num).contains(x[k])) return false;
    ++k;
  }
  return k == x.size();
}

}  // namespace

lopt_schedule::lopt_schedule(strategy_parameters const& params, double best_known) : params_(params) {
  if (std::isfinite(best_known)) ends_.push_back(best_known);
}

bool lopt_schedule::due(unsigned pass, zeph::work_node const& node) const {
  if (params_.lopt_every_pass_given) return params_.lopt_period != 0 && pass % params_.lopt_period == 0;
  return pass >= next_ && may_hold_better_point(node) && !holds_candidate(node);
}

void lopt_schedule::ran(unsigned pass, lopt_outcome const& outcome) {
  bool new_end = false;
  if (outcome.end_value) {
    double const end = *outcome.end_value;
    auto const same = [end](double earlier) { return !better_than(end, earlier) && !better_than(earlier, end); };
    bool const known = std::ranges::any_of(ends_, same);
    new_end = outcome.certified_known ? !known
                                      : std::ranges::all_of(ends_, [end](double e) { return better_than(end, e); });
    if (!known) ends_.push_back(end);
  }
  if (outcome.certified_better || new_end) {
    next_ = pass + 1;
    wait_ = 1;
    return;
  }
  bool const known_basin = outcome.end_value || outcome.ended_no_better;
  if (known_basin) wait_ = std::min(repeat_growth * wait_, longest_wait);
  next_ = pass + wait_;
  if (!known_basin) wait_ = std::min(2 * wait_, longest_wait);
}

unsigned pre_phase_retries(unsigned variables, unsigned least) {
  unsigned const affordable = std::max(1u, retry_work / std::max(1u, variables));
  return std::min(std::max(least, variables), affordable);
}
