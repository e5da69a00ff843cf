/*
 * Rates node kinds by smoothness and reports the worst rating twice: over the whole graph, and
 * over the part that matters to the problem. infer scans all nodes by number for the first figure,
 * while processed_class walks down from objective and constraints for the second. That walk visits
 * a subset of the nodes, so the second never exceeds the first.
 */
#include "platform/services/simple_diff.hpp"

#include <algorithm>

#include "api/exceptions.hpp"
#include "platform/services/structure_info.hpp"

namespace zeph_im {

int differentiability_class(const zeph::expression_node& n) {
  const int t = n.function_type;
  if (t == zeph::EXPRINFO_VARIABLE) return n.is(zeph::ex_integer) ? 2 : 0;
  if (t == zeph::EXPRINFO_ABS || t == zeph::EXPRINFO_MIN || t == zeph::EXPRINFO_MAX || t == zeph::EXPRINFO_NORM)
    return 1;
  // Depends on the numeric order of the kind constants, both ends included. Kinds not caught by
  // any test count as smooth.
  if (t <= zeph::EXPRINFO_SPLINE_STUFF_FIRST && t >= zeph::EXPRINFO_NOGOOD) return 2;
  return 0;
}

namespace {

int processed_class(const zeph::model& m) {
  std::vector<char> seen(m.number_of_nodes(), 0);
  std::vector<const zeph::expression_node*> stack;
  if (const zeph::expression_node* o = objective_node(m)) stack.push_back(o);
  for (const auto& w : m.constraints()) stack.push_back(&*w);
  int c = 0;
  while (!stack.empty()) {
    const zeph::expression_node* n = stack.back();
    stack.pop_back();
    // A shared node can be stacked several times, so it is checked when popped. Variable-free
    // subtrees are cut here: abs(-3) * x rates 1 overall but 0 processed.
    if (seen[n->node_num] || n->var_indicator.none()) continue;
    seen[n->node_num] = 1;
    c = std::max(c, differentiability_class(*n));
    for (const zeph::expression_node* child : n->child_nodes()) stack.push_back(child);
  }
  return c;
}

}  // namespace

simple_diff::simple_diff(gptr<zeph::work_node> const& node)
    : inference_engine(node, "Simple Differentiability Detector") {}

zeph::ie_return_type simple_diff::infer(zeph::control_data const& data) {
  if (!data.check_service("info")) throw zeph::inference_engine_exception(name + ": unknown service!");
  const zeph::model& m = engine_model(*this);
  int all = 0;
  for (unsigned k = 0; k < m.number_of_nodes(); ++k) all = std::max(all, differentiability_class(m.node(k)));
  zeph::ie_return_type answer("SUCCESS", 0);
  answer.set_information("problem class", zeph::basic_alltype(all), false);
  answer.set_information("processed problem class", zeph::basic_alltype(processed_class(m)), false);
  return answer;
}

}  // namespace zeph_im
