#pragma once
// The management modules of the toolkit. Each is built in place on the
// caller's handles for one call of manage; a handle a service needs but the
// caller left out raises api_exception (type 6). Every module answers 0 when
// the service was done and raises api_exception (type 1) for a service it does
// not have.

#include <utility>

#include "api/management_module.hpp"
#include "platform/core/load_poll.hpp"

namespace zeph {

// "focus": walker and work node stand on the work node's search node (0), or
// 1 when the graph does not hold it. "move focus" ("#": node id): loads that
// node's committed box into the same work node object and moves the walker;
// an unknown id raises api_exception (type 1). "move focus and kill": as
// "move focus", and the node left is removed ("just_this"/"just that node":
// remove only it; otherwise its parents left childless go too). "kill focus":
// removes the node under work. A node already removed is not an error.
class focus_management : public management_module {
 public:
  focus_management(ptr<work_node>* wnode, search_graph_walker* walker,
                   gptr<kelp::database>* database, ptr<search_graph>* sgraph)
      : management_module("Focus Management", wnode, walker, database, sgraph) {}
  int manage(control_data const& data) override;
};

// "commit": the work node's current state becomes its search node's
// committed state. Without a graph or a node to commit to it does nothing.
class delta_management : public management_module {
 public:
  delta_management(ptr<work_node>* wnode, search_graph_walker* walker,
                   gptr<kelp::database>* database, ptr<search_graph>* sgraph)
      : management_module("Delta Management", wnode, walker, database, sgraph) {}
  int manage(control_data const& data) override;
};

// "update", "fmin" (double): the problem's best known objective value.
class global_info_management : public management_module {
 public:
  global_info_management(ptr<work_node>* wnode, gptr<kelp::database>* database,
                         ptr<search_graph>* sgraph = nullptr)
      : management_module("Global info Management", wnode, nullptr, database, sgraph) {}
  int manage(control_data const& data) override;
};

// "purge", "verified only" (bool), "keep only one best" (bool): drops the
// points of the table "point" that are not feasible (not verified, when
// asked) and, when asked, all but the one with the least value.
class best_point_management : public management_module {
 public:
  best_point_management(ptr<work_node>* wnode, gptr<kelp::database>* database,
                        ptr<search_graph>* sgraph = nullptr)
      : management_module("Best point Management", wnode, nullptr, database, sgraph) {}
  int manage(control_data const& data) override;
};

// "model update": brings the work node and the search graph's nodes to the
// model after it grew (Karush-John system). The poll, when given, counts
// each node ordered and may end the update by throwing: the work node then
// keeps its former order, which covers the nodes it had.
class full_model_management : public management_module {
 public:
  full_model_management(ptr<work_node>* wnode, gptr<kelp::database>* database,
                        ptr<search_graph>* sgraph = nullptr, load_poll poll = {})
      : management_module("Full Model Management", wnode, nullptr, database, sgraph), poll_(std::move(poll)) {}
  int manage(control_data const& data) override;

 private:
  load_poll poll_;
};

// "add": records the work node's box as a solution box. "add/remove": the
// same, and the box's search node leaves the search (the walker then stands
// on no node). "purge", "threshold" (double): drops the solution boxes whose
// objective lower bound exceeds the threshold.
class solution_management : public management_module {
 public:
  solution_management(ptr<work_node>* wnode, search_graph_walker* walker,
                      gptr<kelp::database>* database, ptr<search_graph>* sgraph = nullptr)
      : management_module("Solution Management", wnode, walker, database, sgraph) {}
  int manage(control_data const& data) override;
};

}  // namespace zeph
