#pragma once

#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

// The numbers of the nodes below the given roots (roots included), children
// before parents. Variables and constants end the descent: their only child
// is the graph's exit node, which carries no value.
std::vector<unsigned> order_below(const model& m, const std::vector<model::walker>& roots);

}  // namespace zeph
