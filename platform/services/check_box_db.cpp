/*
 * Decides whether the box of a work node is small, by comparing one measure of it with a
 * threshold. infer reads the measure's name, the threshold and the method from entry 1 of the
 * control data, and rejects an unsupported mode or method before it looks at the model. quantity
 * then measures the node's ranges, and the outcome goes back as code 100 or 0.
 */
#include "platform/services/check_box_db.hpp"

#include <algorithm>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"

namespace zeph_im {

namespace {

// The comparison method "below the value".
constexpr int method_below = 4;

double quantity(std::string const& which, zeph::model const& m, std::vector<zeph::interval> const& ranges) {
  if (which == "obj diameter") return zeph::objective_diameter(m, ranges);
  std::vector<double> const w = zeph::variable_widths(m, ranges);
  // max_element and min_element return the end iterator for an empty list, which must not be
  // dereferenced, so a list without widths counts as width 0.
  if (w.empty()) return 0.0;
  // A NaN width (an empty range) makes the quantity NaN: never "small".
  for (double x : w)
    if (x != x) return x;
  if (which == "diameter") return *std::max_element(w.begin(), w.end());
  if (which == "min width") return *std::min_element(w.begin(), w.end());
  throw zeph::inference_engine_exception("Check Box DB: unknown quantity '" + which + "'");
}

}  // namespace

check_box_db::check_box_db(gptr<zeph::work_node> const& node) : inference_engine(node, "Check Box DB") {}

zeph::ie_return_type check_box_db::infer(zeph::control_data const& data) {
  if (!data.check_service("check")) throw zeph::inference_engine_exception(name + ": unknown service!");
  int mode = 0;
  data.assign("mode", mode, 0);
  std::string which;
  double value = 0.0;
  int method = method_below;
  data.assign(data.encode("cmp", 1).c_str(), which);
  data.assign(data.encode("val", 1).c_str(), value);
  data.assign(data.encode("mthd", 1).c_str(), method, method_below);
  if (mode != 0 || method != method_below)
    throw zeph::inference_engine_exception(name + ": unsupported mode or method");
  zeph::work_node const& node = **wnode;
  if (!node.model_handle) throw zeph::api_exception(zeph::api_data_error, name + ": the work node has no model");
  // The comparison is strict: a diameter of 0.5 against a threshold of 0.5 gives code 0. A NaN
  // quantity compares false and gives 0 too.
  bool const small = quantity(which, **node.model_handle, node.ranges) < value;
  return zeph::ie_return_type(small ? "box is small" : "box is not small", small ? 100 : 0);
}

}  // namespace zeph_im
