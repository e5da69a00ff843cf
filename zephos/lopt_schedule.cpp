#include "zephos/lopt_schedule.hpp"

#include <cmath>

#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/hcs_step_support.hpp"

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

}  // namespace

bool lopt_schedule::due(unsigned pass, zeph::work_node const& node) {
  if (params_.lopt_every_pass_given) return params_.lopt_period != 0 && pass % params_.lopt_period == 0;
  if (waited_ < default_passes_per_run) ++waited_;
  if (waited_ < default_passes_per_run || !may_hold_better_point(node)) return false;
  waited_ = 0;
  return true;
}
