#pragma once
// Sizes of a box that the search compares with thresholds.

#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Width of each original variable's range, by variable index (+infinity
// for an unbounded range, NaN for an empty one).
std::vector<double> variable_widths(model const& m, std::vector<interval> const& ranges);
// A range narrower than this (relative to its size) is not worth cutting:
// a box of such ranges is a solution box.
constexpr double least_split_width = 1e-9;
// Width of the range scaled by its magnitude; -1 when it cannot be cut.
double scaled_width(interval const& r);
// Whether some original variable's range can still be cut (scaled_width).
bool splittable(model const& m, std::vector<interval> const& ranges);
// The range of the objective value (the objective node's range times the
// objective factor; [0, 0] without objective). Ranges: one per node, a work
// node's vector or a stored box.
template <class Ranges>
interval objective_range(model const& m, Ranges const& ranges) {
  if (m.objective_factor() == 0) return interval(0.0, 0.0);
  return ranges.at(m.objective()->node_num) * double(m.objective_factor());
}
// Diameter of that range (NaN when it is empty).
double objective_diameter(model const& m, std::vector<interval> const& ranges);
// The range of the objective value over the variables' declared bounds
// ([0, 0] without objective). When it is already within a search's
// tolerance the objective tells no box from another (a constant objective):
// the search must then treat the problem as one without objective.
interval objective_over_bounds(model const& m);

}  // namespace zeph
