#pragma once

#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

// The numbers of the nodes below the given roots (roots included), children
// before parents. Variables and constants end the descent: their only child
// is the graph's exit node, which carries no value. The cost is the size of
// the part of the graph below the roots (plus one mark a node).
std::vector<unsigned> order_below(const model& m, const std::vector<model::walker>& roots);

// One such order for each root separately. The marks are shared between the
// roots, so the cost is the sum of the roots' own parts of the graph, not the
// number of roots times the graph.
std::vector<std::vector<unsigned>> orders_below_each(const model& m, const std::vector<model::walker>& roots);

}  // namespace zeph
