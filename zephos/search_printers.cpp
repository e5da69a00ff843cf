// Debugging printers of the zephos search: what a split made and what the
// search graph holds.

#include <iostream>

#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/strategy/node_printers.hpp"
#include "zephos/simple_strategy.hpp"

// Shows what the last split left under the walker's node. An empty walker has no node to ask for
// children, so only the opening and closing lines appear.
void print_children(strategy_parameters const& params, ptr<zeph::search_graph>& graph,
                    zeph::search_graph_walker& walker, ptr<zeph::work_node>&) {
  std::cout << "*** Created children: ***" << std::endl;
  if (!walker.empty())
    for (zeph::search_graph_node const* child : walker->child_nodes()) {
      // The box owns the extracted node for this round alone. The handle refers to that same node
      // and is declared after it, so it goes first; neither may be kept past the round.
      std::unique_ptr<zeph::work_node> box = graph->extract(graph->find(child->node_id));
      ptr<zeph::work_node> handle(*box);
      print_bounds(params, handle);
      std::cout << "Child deltas:" << std::endl;
      print_deltas(handle);
    }
  std::cout << "*** End printing created children: ***" << std::endl << std::endl;
}

// Extracts the leaves one at a time, so only one extracted box is held here at once.
void print_leaves(strategy_parameters const& params, ptr<zeph::search_graph>& graph) {
  std::cout << "*** Data of all leaves: ***" << std::endl;
  unsigned k = 0;
  for (zeph::search_graph_walker const& leaf : graph->leaves()) {
    std::unique_ptr<zeph::work_node> box = graph->extract(leaf);
    ptr<zeph::work_node> handle(*box);
    zeph::model const& m = **box->model_handle;
    // A model without an objective falls back to node number 0, and the range printed below is
    // then that of node 0. The lookup with at throws if the number lies outside the box's ranges.
    unsigned const objective = m.objective().empty() ? 0 : m.objective()->node_num;
    std::cout << "Leaf #" << ++k << ":" << std::endl;
    std::cout << "node id: " << box->node_id << " , obj. node-id: " << objective
              << " , obj. range: " << box->ranges.at(objective) << std::endl;
    print_bounds(params, handle);
    std::cout << "End of leaf. " << std::endl << std::endl;
  }
  std::cout << "End of printing all leaves." << std::endl;
  std::cout << "Number of leaves at this iteration level: " << graph->leaves().size() << std::endl;
  std::cout << "*** End data of all leaves: ***" << std::endl << std::endl;
}
