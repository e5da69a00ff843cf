/*
 * Writes a work node's variable ranges as C source, one array of lower bounds and one of upper
 * bounds. print reads the "compact" option, makes sure there is a model and calls write_array once
 * for each end, between the head comment and the tail.
 */
#include <ostream>

#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/services/c_numbers.hpp"
#include "platform/services/report_modules.hpp"

namespace zeph_rm {

namespace {

void write_array(std::ostream& out, char const* array, zeph::work_node const& node, bool compact, bool upper) {
  zeph::model const& m = **node.model_handle;
  unsigned const n = m.number_of_variables();
  // C has no empty initialised arrays, so a model without variables gets length 1 and a single 0.
  out << "double " << array << "[" << (n == 0 ? 1 : n) << "] = {" << (compact ? " " : "\n");
  for (unsigned j = 0; j < n; ++j) {
    // Ranges are looked up by the variable's node number, while the array is ordered by variable
    // index j.
    zeph::interval const& r = node.ranges.at(m.var(j)->node_num);
    if (!compact) out << "  ";
    write_c_number(out, upper ? r.sup() : r.inf());
    if (j + 1 < n) out << ",";
    if (!compact) out << " /* " << variable_label(m, j) << " */\n";
    else out << " ";
  }
  if (n == 0) out << "0";
  out << "};\n";
}

}  // namespace

ranges_write::ranges_write(gptr<zeph::work_node> const& node) : report_module("Ranges Write", node) {}

std::ostream& ranges_write::print(zeph::control_data const& data, std::ostream& out) const {
  bool compact = false;
  data.assign("compact", compact, false);
  zeph::work_node const& node = **wnode;
  // Checked before anything is written, so this failure leaves no partial output.
  if (!node.model_handle) throw zeph::api_exception(zeph::api_data_error, name + ": the work node has no model");
  out << "/* " << head << "*/\n";
  write_array(out, "lower", node, compact, false);
  write_array(out, "upper", node, compact, true);
  return out << tail;
}

}  // namespace zeph_rm
