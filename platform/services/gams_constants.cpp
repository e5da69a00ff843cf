#include "platform/services/gams_constants.hpp"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services/gams_error.hpp"
#include "platform/services/gams_expression_builder.hpp"
#include "platform/services/local_derivatives.hpp"

namespace zeph::gams {

interval constant_enclosure(const expr& e, const problem& p) {
  // The expression is built as the equations are, in a model of its own:
  // what folds exactly is a number, the rest nodes to enclose.
  model scratch;
  const std::map<std::string, model::walker> no_variables;
  expression_builder builder(scratch, p.file, no_variables, p.scalars);
  const affine a = builder.build(e);
  if (a.is_constant()) return interval(a.constant);
  const interval r = node_enclosure(builder.algebra().materialize(a));
  if (r.is_empty()) fail(p.file, e.line, "the value of the expression is undefined");
  return r;
}

interval node_enclosure(model::walker root) {
  // Children before parents, over the nodes below root only (it may be one
  // row of a large model); an explicit stack, as expressions nest deeply.
  std::unordered_map<const expression_node*, interval> value;
  std::vector<std::pair<const expression_node*, bool>> stack{{root.get(), false}};
  std::vector<interval> args;
  while (!stack.empty()) {
    auto [n, children_done] = stack.back();
    stack.pop_back();
    if (value.count(n)) continue;
    if (n->function_type == EXPRINFO_CONSTANT) {
      value.emplace(n, interval(n->params.nd()));
    } else if (n->function_type == EXPRINFO_VARIABLE) {
      value.emplace(n, n->bounds);
    } else if (!children_done) {
      stack.emplace_back(n, true);
      for (const expression_node* c : n->child_nodes()) stack.emplace_back(c, false);
    } else {
      args.clear();
      for (const expression_node* c : n->child_nodes()) args.push_back(value.at(c));
      value.emplace(n, local_math::local_eval<interval>(*n, args, nullptr));
    }
  }
  return value.at(root.get());
}

}  // namespace zeph::gams
