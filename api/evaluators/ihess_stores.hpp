#pragma once
// The per-node stores the two Hessian sweeps share: for every node, one slot
// per child, indexed by node number and then by child position.

#include <vector>

#include "platform/core/interval.hpp"

namespace zeph {

using ihess_node_store = std::vector<std::vector<interval>>;

}  // namespace zeph
