/*
 * Measures boxes for the search: how wide the variables' ranges are, whether one can still be cut,
 * and how far the objective spreads. Ranges are looked up by node number, except in
 * objective_over_bounds, which builds its box by variable index.
 */
#include "platform/services/box_quantities.hpp"

#include <cmath>
#include <limits>

#include "platform/services/point_verification.hpp"

namespace zeph {

std::vector<double> variable_widths(model const& m, std::vector<interval> const& ranges) {
  std::vector<double> widths;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    expression_node const& v = *m.var(j);
    // Skipped variables leave no gap: entry i belongs to the i-th original variable.
    if (!v.is(ex_original)) continue;
    interval const& r = ranges.at(v.node_num);
    widths.push_back(r.is_empty() ? std::numeric_limits<double>::quiet_NaN() : r.sup() - r.inf());
  }
  return widths;
}

double scaled_width(interval const& r) {
  double const c = r.safeguarded_mid();
  // Neighbouring doubles have no value strictly between them to cut at; the negated test also
  // catches NaN.
  if (!(r.inf() < c && c < r.sup())) return -1.0;
  double const w = r.sup() - r.inf();
  double const scale = std::fmax(1.0, std::fabs(c));
  // Around 1e6 a range must be wider than 1e-3 to be cut; near zero the scale stays 1 and the
  // limit is 1e-9.
  if (w <= least_split_width * scale) return -1.0;
  return w / scale;
}

bool splittable(model const& m, std::vector<interval> const& ranges) {
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    expression_node const& v = *m.var(j);
    if (v.is(ex_original) && scaled_width(ranges.at(v.node_num)) > 0.0) return true;
  }
  return false;
}

double objective_diameter(model const& m, std::vector<interval> const& ranges) {
  interval const r = objective_range(m, ranges);
  return r.is_empty() ? std::numeric_limits<double>::quiet_NaN() : r.sup() - r.inf();
}

interval objective_over_bounds(model const& m) {
  if (m.objective_factor() == 0 || m.objective().empty()) return interval(0.0, 0.0);
  std::vector<interval> box;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) box.push_back(m.var(j)->bounds);
  interval range = m.objective()->bounds;
  range.intersectwith(enclosure_of(m, m.objective(), box));
  return range * double(m.objective_factor());
}

}  // namespace zeph
