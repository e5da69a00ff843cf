#pragma once
// Base of the management modules (focus, deltas, solutions, best points,
// global information, model). A module is built in place on the caller's
// handles for one call of manage and destroyed right after it.

#include <string>

#include "api/datamap.hpp"
#include "api/handles.hpp"

namespace kelp {
class database;
}

namespace zeph {

class work_node;
class search_graph;
// The search graph's walker over its search nodes; defined with the graph.
class search_graph_walker;

class management_module {
 public:
  explicit management_module(std::string name, ptr<work_node>* wnode = nullptr,
                             search_graph_walker* walker = nullptr,
                             gptr<kelp::database>* database = nullptr,
                             ptr<search_graph>* sgraph = nullptr)
      : name(std::move(name)), wnode(wnode), walker(walker), database(database),
        sgraph(sgraph) {}
  virtual ~management_module() = default;
  management_module(management_module const&) = delete;
  management_module& operator=(management_module const&) = delete;

  // A module that does not override manage was asked for a service it does
  // not have: say so on the error stream.
  virtual int manage(control_data const& data);

  std::string name;
  // The caller's handles; none is owned.
  ptr<work_node>* wnode;
  search_graph_walker* walker;
  gptr<kelp::database>* database;
  ptr<search_graph>* sgraph;
};

}  // namespace zeph
