#include "zephos/lopt_schedule.hpp"

#include <cmath>
#include <ctime>
#include <vector>

#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/problem_session.hpp"

namespace {

// A box whose objective lower bound is within this (relative) of the best
// value cannot offer a point worth the run.
constexpr double gain_tolerance = 1e-6;

bool may_hold_better_point(zeph::work_node const& node) {
  double const best = zeph_hcs::best_verified_value(node);
  if (!std::isfinite(best)) return true;
  double const low = zeph::objective_range(zeph_hcs::model_of(node), node.ranges).inf();
  return low < best - gain_tolerance * std::fmax(1.0, std::fabs(best));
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

double processor_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

lopt_schedule::lopt_schedule(strategy_parameters const& params, std::function<double()> clock)
    : params_(params), clock_(clock ? std::move(clock) : processor_seconds), search_start_(clock_()) {}

bool lopt_schedule::due(unsigned pass, zeph::work_node const& node) {
  if (params_.lopt_every_pass_given) return params_.lopt_period != 0 && pass % params_.lopt_period == 0;
  return spent_ <= time_share * (clock_() - search_start_) && may_hold_better_point(node) &&
         !holds_candidate(node);
}

void lopt_schedule::started() { run_start_ = clock_(); }

void lopt_schedule::finished() { spent_ += clock_() - run_start_; }
