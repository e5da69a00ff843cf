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
  builder.enclose_pi(true);
  const affine a = builder.build(e);
  if (a.is_constant()) return interval(a.constant);
  const model::walker root = builder.algebra().materialize(a);
  std::vector<interval> value(scratch.number_of_nodes());
  std::vector<interval> args;
  for (unsigned k : order_below(scratch, {root})) {
    const expression_node& node = scratch.node(k);
    if (node.function_type == EXPRINFO_CONSTANT) {
      value[k] = interval(node.params.nd());
      continue;
    }
    args.clear();
    for (const expression_node* c : node.child_nodes()) args.push_back(value[c->node_num]);
    value[k] = local_math::local_eval<interval>(node, args, nullptr);
  }
  const interval r = value[root->node_num];
  if (r.is_empty()) fail(p.file, e.line, "the value of the expression is undefined");
  return r;
}

}  // namespace zeph::gams
