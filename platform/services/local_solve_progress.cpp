/*
 * Ends a solve after a run of iterations in which none of four quantities beats its best by the
 * margin; bests are kept per phase, the idle count is shared.
 */
#include "platform/services/local_solve_progress.hpp"

#include <cmath>

namespace zeph {

bool local_solve_progress::best_so_far::improved_by(double v) {
  if (!std::isfinite(v)) return false;
  // From a best of 100 a value must fall below 99.9999; smaller steps leave the best alone, so
  // they add up.
  if (!set || v < value - margin * std::fabs(value)) {
    bool const first = !set;
    set = true;
    value = v;
    return !first;
  }
  return false;
}

bool local_solve_progress::goes_on(bool restoring, double objective, double primal, double dual, double barrier) {
  phase_best& best = restoring ? restoration_ : regular_;
  // Every quantity is looked at, so that each keeps its best so far.
  bool const o = best.objective.improved_by(objective), p = best.primal.improved_by(primal),
             d = best.dual.improved_by(dual), b = best.barrier.improved_by(barrier);
  idle_ = o || p || d || b ? 0 : idle_ + 1;
  return idle_ < window;
}

}  // namespace zeph
