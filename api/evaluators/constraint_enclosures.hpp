#pragma once
// The enclosures of a model's constraints (or of other roots) over a box of
// variable ranges, as the interval evaluator gives them (natural extensions,
// not intersected with the constraints' bounds).
//
// Consecutive boxes a search asks about differ in a few variables (a split,
// an LP's narrowing of some variables): the nodes' enclosures are kept from
// the last box, per thread, model and list of roots, and only the nodes below a variable
// whose range changed are enclosed again. A node's enclosure depends only on
// its children's and, for a variable or a linear form, on the box, so each
// result is the one a walk over the whole graph gives. The kept enclosures
// are dropped when the model's graph changes (its nodes are taken to change
// only with the graph version, as for every kept walk order).

#include <vector>

#include "api/evaluators/node_value.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// One enclosure per constraint of m, in model order; box holds one range per
// variable of m.
std::vector<interval> constraint_enclosures(model const& m, std::vector<interval> const& box);
// One enclosure per root of m in roots, in their order; with
// intersect_bounds each node's enclosure is intersected with its bounds on
// the way up (the nodes' bounds, like their functions, are taken to change
// only with the graph version). A worst given is raised to the reach the
// walks report (interval_eval::report_reach).
std::vector<interval> root_enclosures(model const& m, std::vector<model::walker> const& roots,
                                      std::vector<interval> const& box, bool intersect_bounds = false,
                                      node_value::reach* worst = nullptr);

}  // namespace zeph
