/*
 * Hands the text output of a model to the report stream, refusing a node whose model handle is
 * empty.
 */
#include "quistor/dag_write.hpp"

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph_rm {

dag_write::dag_write(gptr<zeph::work_node> const& node) : report_module("DAG Write", node) {}

std::ostream& dag_write::print(zeph::control_data const&, std::ostream& out) const {
  zeph::work_node const& node = **wnode;
  // Checked first because the handle is dereferenced below.
  if (!node.model_handle) throw zeph::api_exception(zeph::api_data_error, name + ": the work node has no model");
  (*node.model_handle)->write(out);
  return out;
}

}  // namespace zeph_rm
