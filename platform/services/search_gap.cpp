#include "platform/services/search_gap.hpp"

#include <cmath>

#include "platform/core/interval.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/solution_findings.hpp"

namespace zeph_hcs {

bool search_gap::met_by(double lower, double upper) const {
  if (exhaustive() || !std::isfinite(lower) || !std::isfinite(upper)) return false;
  double const width = (zeph::interval(upper) - zeph::interval(lower)).sup();
  double const allowance = (zeph::interval(relative) * zeph::interval(std::fabs(upper))).inf();
  return width <= std::fmax(absolute, allowance);
}

bool search_gap::short_of(double lower, double upper) const {
  return !exhaustive() && std::isfinite(upper) && !met_by(lower, upper);
}

// A model without objective has every feasible point as its optimum: its
// search encloses the whole solution set, which no gap shortens.
bool enclosure_within_gap(problem_session const& s, zeph::work_node const& node, search_gap const& gap) {
  if (gap.exhaustive() || s.problem->objective_factor() == 0) return false;
  // The best verified value the steps keep is a cheap first test: reading
  // every stored point is not.
  double const upper = best_verified_value(node);
  if (!std::isfinite(upper) || !gap.met_by(lower_bound_left(s, node, upper), upper)) return false;
  solution_findings const f = gather_findings(s, node);
  return f.best && gap.met_by(f.lower, f.best->f);
}

}  // namespace zeph_hcs
