// Proving the box infeasible, and taking the proof back.

#include "api/delta_infeasible.hpp"
#include "api/work_node.hpp"

namespace zeph {

bool infeasible_delta::apply(work_node& node, undelta_base*& undo,
                             unsigned long long const&) const {
  undo = new infeasible_undelta(node.infeasible);
  node.infeasible = true;
  return true;
}

bool infeasible_undelta::unapply(work_node& node, unsigned long long const&) const {
  node.infeasible = old_infeasible;
  return true;
}

}  // namespace zeph
