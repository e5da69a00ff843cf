// Delta Management: the deltas applied to the work node become part of its
// search node, so that a later focus move onto it reproduces the box.

#include "platform/services/management_modules.hpp"
#include "platform/services/module_access.hpp"

namespace zeph {

int delta_management::manage(control_data const& data) {
  if (!data.check_service("commit")) unknown_service(*this);
  work_node& node = module_work_node(*this);
  // Before the search starts, or after the node was finished, there is no
  // node to commit to: the work node alone holds the box.
  if (sgraph == nullptr || sgraph->get_local_copy() == nullptr) return 0;
  search_graph& graph = **sgraph;
  search_graph_walker const here = graph.find(node.node_id);
  if (here.empty()) return 0;
  graph.commit(here, node);
  node.deltanew_it = node.applied.end();
  return 0;
}

}  // namespace zeph
