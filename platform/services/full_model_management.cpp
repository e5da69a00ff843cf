// Full Model Management: after the model grew, the work node must cover the
// new nodes, at their declared bounds, and its evaluation order them. The
// boxes the search graph keeps read nodes they do not hold at their declared
// bounds, new ones included.

#include "platform/services/kj_generation.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/module_access.hpp"

namespace zeph {

int full_model_management::manage(control_data const& data) {
  if (!data.check_service("model update")) unknown_service(*this);
  work_node& node = module_work_node(*this);
  if (!node.model_handle) throw api_exception(api_data_error, name + ": the work node has no model");
  model const& m = **node.model_handle;
  extend_ranges(m, node.ranges);
  node.index_list = m.topological_order(poll_);
  return 0;
}

}  // namespace zeph
