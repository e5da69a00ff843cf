#pragma once
// A problem file loaded by the toolkit for the length of a test.

#include <string>

#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "quistor/strategy_parameters.hpp"

namespace zeph_test {

class loaded_problem {
 public:
  explicit loaded_problem(std::string const& path) { zeph_hcs::init_from_file(params, path, 3, db, node, graph, true); }
  ~loaded_problem() { zeph_hcs::cleanup(params, 3, db, node, graph); }
  loaded_problem(loaded_problem const&) = delete;
  loaded_problem& operator=(loaded_problem const&) = delete;

  zeph::model& model() { return **node->model_handle; }
  // The range of variable j in the work node's box.
  zeph::interval& var_range(unsigned j) { return node->ranges[model().var(j)->node_num]; }

  strategy_parameters params;
  ptr<kelp::database> db;
  ptr<zeph::work_node> node;
  ptr<zeph::search_graph> graph;
};

}  // namespace zeph_test
