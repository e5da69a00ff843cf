#include "platform/services/gams_constants.hpp"

#include <map>
#include <vector>

#include "platform/services/gams_error.hpp"
#include "platform/services/gams_expression_builder.hpp"
#include "platform/services/graph_order.hpp"
#include "platform/services/local_derivatives.hpp"

namespace zeph::gams {

expr_ptr with_scalar_values(const expr& e, const problem& p) {
  if (e.kind == expr::op::name) {
    if (auto s = p.scalars.find(e.name); s != p.scalars.end()) return with_scalar_values(*s->second, p);
  }
  auto copy = std::make_unique<expr>();
  copy->kind = e.kind;
  copy->value = e.value;
  copy->name = e.name;
  copy->inverted = e.inverted;
  copy->line = e.line;
  for (const auto& a : e.args) copy->args.push_back(with_scalar_values(*a, p));
  return copy;
}

interval constant_enclosure(const expr& e, const problem& p) {
  // The expression is built as the equations are, in a model of its own:
  // what folds exactly is a number, the rest nodes to enclose.
  model scratch;
  const std::map<std::string, model::walker> no_variables;
  expression_builder builder(scratch, p.file, no_variables, p.scalars);
  const affine a = builder.build(e);
  if (a.is_constant()) return interval(a.constant);
  const interval r = node_enclosure(scratch, builder.algebra().materialize(a));
  if (r.is_empty()) fail(p.file, e.line, "the value of the expression is undefined");
  return r;
}

interval node_enclosure(const model& m, model::walker root) {
  std::vector<interval> value(m.number_of_nodes());
  std::vector<interval> args;
  for (unsigned k : order_below(m, {root})) {
    const expression_node& node = m.node(k);
    if (node.function_type == EXPRINFO_CONSTANT) {
      value[k] = interval(node.params.nd());
      continue;
    }
    if (node.function_type == EXPRINFO_VARIABLE) {
      value[k] = node.bounds;
      continue;
    }
    args.clear();
    for (const expression_node* c : node.child_nodes()) args.push_back(value[c->node_num]);
    value[k] = local_math::local_eval<interval>(node, args, nullptr);
  }
  return value[root->node_num];
}

}  // namespace zeph::gams
