// Focus Management: which search node the work node and the walker stand on.

#include "api/exceptions.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/module_access.hpp"

namespace zeph {

namespace {

// The two spellings in which callers ask to remove only the node itself.
bool just_this_node(control_data const& data) {
  bool just = false;
  if (!data.sfind("just_this").empty())
    data.assign("just_this", just, false);
  else
    data.assign("just that node", just, false);
  return just;
}

// Removes the node the work node stood on; the work node keeps its box but
// no longer names a node of the graph.
void finish_node(search_graph& graph, search_graph_walker const& left, bool just_this,
                 search_graph_node const* keep) {
  if (left.empty() || !graph.holds(left->node_id)) return;
  graph.remove(left, just_this, keep);
}

}  // namespace

int focus_management::manage(control_data const& data) {
  work_node& node = module_work_node(*this);
  search_graph& graph = module_graph(*this);
  search_graph_walker& walk = module_walker(*this);
  if (data.check_service("focus")) {
    search_graph_walker const here = graph.find(node.node_id);
    if (here.empty()) return 1;
    walk = here;
    return 0;
  }
  bool const kill = data.check_service("move focus and kill");
  if (kill || data.check_service("move focus")) {
    unsigned id = 0;
    data.assign("#", id);
    search_graph_walker const target = graph.find(id);
    if (target.empty())
      throw api_exception(api_data_error, name + ": no search node with id " + std::to_string(id));
    search_graph_walker const left = walk;
    graph.extract(node, target);
    walk = target;
    // "relaxation kills" asks that relaxations of the node go with it; the
    // graph keeps none, so only the node and its finished parents go.
    if (kill && !(left == target)) finish_node(graph, left, just_this_node(data), target.get());
    return 0;
  }
  if (data.check_service("kill focus")) {
    finish_node(graph, walk, just_this_node(data), nullptr);
    walk = search_graph_walker();
    node.graph_node.reset();
    return 0;
  }
  unknown_service(*this);
}

}  // namespace zeph
