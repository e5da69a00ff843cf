/*
 * Carries the seed from the start node down to the variables by the chain rule, using the partials
 * a forward walk has stored. Nodes are handled parents first, so an adjoint has received all its
 * shares before it is multiplied on. Results are added to the gradient, which is not cleared here,
 * so the caller sets its start values.
 */
#include "api/evaluators/ider_eval.hpp"

#include "api/evaluators/backward_sweep.hpp"
#include "api/evaluators/linear_form.hpp"
#include "api/evaluators/truth_tests.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"

namespace zeph {
namespace {

const std::string prefix = "ider_evaluator: ";

interval& gradient_entry(std::vector<interval>& g, int var) {
  if (var < 0 || static_cast<std::size_t>(var) >= g.size())
    throw api_exception(api_data_error,
                        prefix + "variable " + convert_to_str(var) + " is not in the gradient");
  return g[static_cast<std::size_t>(var)];
}

}  // namespace

ider_eval::ider_eval(partials_store const& partials, std::vector<interval>& gradient,
                     std::vector<interval> const& box, zeph::model const& m,
                     interval const& seed)
    : cached_backward_evaluator_base(
          ider_eval_type{&partials, &gradient, &box, &m, seed}, nullptr) {}

model::walker ider_eval::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

// A slot longer than n_children is accepted; a missing or shorter one means that the forward walk
// did not fill this node.
std::vector<interval> const& ider_eval::partials_of(expression_node const& n) const {
  auto const& store = *eval_data.partials;
  if (n.node_num >= store.size() || store[n.node_num].size() < n.n_children)
    throw api_exception(api_data_error,
                        prefix + "no partials for node " +
                            convert_to_str(static_cast<int>(n.node_num)));
  return store[n.node_num];
}

int ider_eval::calculate(expression_node const& start) {
  // Linear nodes end the descent because pass_on reads their entries straight from the model.
  auto const ends_descent = [](expression_node const& n) {
    switch (n.function_type) {
      case EXPRINFO_CONSTANT: case EXPRINFO_VARIABLE: case EXPRINFO_LIN: case EXPRINFO_QUAD:
        return true;
      default:
        return false;
    }
  };
  const auto order = parents_first(start, [&](expression_node const& n) { return !ends_descent(n); });
  shared_walk_memo<interval> adjoints = pooled_walk_memo<interval>();
  adjoints->start();
  adjoints->store(start.node_num, eval_data.adjoint);
  // A node that received no share has no adjoint and is skipped.
  for (expression_node const* n : order)
    if (interval const* a = adjoints->find(n->node_num)) pass_on(*n, *a, *adjoints);
  return 0;
}

// a is a copy: handing shares on may grow the store it came from.
void ider_eval::pass_on(expression_node const& n, interval a, walk_memo<interval>& adjoints) {
  auto& d = eval_data;
  switch (n.function_type) {
    case EXPRINFO_CONSTANT:
      return;
    case EXPRINFO_VARIABLE:
      gradient_entry(*d.gradient, n.params.nn()) += a;
      return;
    case EXPRINFO_LIN:
      // Each variable gets its coefficient times the adjoint, so a linear node needs no stored
      // partials.
      for_each_linear_entry(*d.model, n.params.nn(), [&](int j, double aj) {
        gradient_entry(*d.gradient, j) += aj * a;
      });
      return;
    case EXPRINFO_QUAD:
      throw nyi_exception(prefix + "QUAD");
    default:
      break;
  }
  // Must precede partials_of: a child the forward walk passed over, such as an untaken IF branch,
  // has partial 0 and may have no partials of its own.
  if (equals_point(a, 0.0)) return;
  std::vector<interval> const& p = partials_of(n);
  const auto& children = n.child_nodes();
  for (std::size_t k = 0; k < children.size(); ++k) add_adjoint(adjoints, children[k]->node_num, interval(a * p[k]));
}

}  // namespace zeph
