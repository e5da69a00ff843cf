// Defaults of the inference-engine base.

#include "api/inference_engine.hpp"
#include "api/work_node.hpp"

namespace zeph {

inference_engine::inference_engine(gptr<work_node> const& node, std::string const& name)
    : name(name), wnode(&node) {
  __prep_delta_list();
}

bool inference_engine::update_engine(gptr<work_node> const& node) {
  wnode = &node;
  // The swap saves the previous binding's ids and must precede __prep_delta_list(), which refills
  // delta_list from the node that wnode now names.
  delta_list.swap(prev_delta_list);
  __prep_delta_list();
  return true;
}

// An engine that does not override this answers with state SUCCESS, code 0 and no deltas.
ie_return_type inference_engine::infer(control_data const&) { return ie_return_type(); }

statistic_info inference_engine::last_call_stat() { return statistic_info(); }

statistic_info inference_engine::cumulative_stat() { return statistic_info(); }

work_node_context* inference_engine::node_context() const {
  return (*wnode)->context.get();
}

kelp::viewdbase* inference_engine::node_view() const { return (*wnode)->view(); }

}  // namespace zeph
