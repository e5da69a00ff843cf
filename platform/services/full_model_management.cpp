// Full Model Management: after the model grew, every box must cover the new
// nodes, at their declared bounds, and the work node's evaluation order them.

#include "platform/services/kj_generation.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/module_access.hpp"
#include "platform/services/problem_session.hpp"

namespace zeph {

int full_model_management::manage(control_data const& data) {
  if (!data.check_service("model update")) unknown_service(*this);
  work_node& node = module_work_node(*this);
  if (!node.model_handle) throw api_exception(api_data_error, name + ": the work node has no model");
  model const& m = **node.model_handle;
  extend_ranges(m, node.ranges);
  node.index_list = m.topological_order();
  search_graph* graph = sgraph != nullptr ? sgraph->get_local_copy() : nullptr;
  if (graph == nullptr)
    if (zeph_hcs::problem_session* s = zeph_hcs::problem_session::find(&module_database(*this)))
      graph = s->graph.get();
  if (graph != nullptr)
    for (auto const& [id, n] : graph->nodes()) extend_ranges(m, n->ranges);
  return 0;
}

}  // namespace zeph
