/*
 * Carries a pair of interval adjoints from a start node down to the variables, where they are
 * added to the gradient and to the Hessian-vector product. The sweep happens inside one calculate
 * call: nodes are put in an order with parents first, the start node gets the seed pair, and each
 * reached node hands its gathered pair on through the two stores of the forward sweep. That
 * forward sweep must therefore have run over the same nodes, and the outputs must be cleared by
 * the caller, as nothing here resets them.
 */
#include "api/evaluators/ihess_backward_evaluator.hpp"

#include <string>

#include "api/evaluators/backward_sweep.hpp"
#include "api/exceptions.hpp"

namespace zeph {

ihessBackwardEvaluator::ihessBackwardEvaluator(ihessBackwardEvaluatorType const& state)
    : cached_backward_evaluator_base(state, nullptr) {}

ihessBackwardEvaluator::ihessBackwardEvaluator(ihessBackwardEvaluator const& o)
    : cached_backward_evaluator_base(o.eval_data, nullptr) {}

model::walker ihessBackwardEvaluator::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

// A short cut pays only for a shared inner node, so nodes with fewer than two parents or without
// children are ruled out first. An absent or empty cache entry also means no; the test of the
// changed variables comes last.
bool ihessBackwardEvaluator::is_cached(expression_node const& n) {
  auto const& s = eval_data;
  if (s.cache == nullptr || n.n_parents < 2 || n.n_children == 0) return false;
  if (n.node_num >= s.cache->size() || (*s.cache)[n.node_num].empty()) return false;
  return variable_test(n);
}

int ihessBackwardEvaluator::calculate(expression_node const& start) {
  auto const descends = [](expression_node const& n) {
    return n.function_type != EXPRINFO_CONSTANT && n.function_type != EXPRINFO_VARIABLE;
  };
  // The order guarantees that a node's pair is complete before it is passed on. Constants and
  // variables end the descent.
  const auto order = parents_first(start, descends);
  shared_walk_memo<adjoint_pair> adjoints = pooled_walk_memo<adjoint_pair>();
  adjoints->start();
  adjoints->store(start.node_num, {eval_data.adjoint, eval_data.second_adjoint});
  // A node without a stored pair has received nothing from above and is skipped.
  for (expression_node const* n : order)
    if (adjoint_pair const* a = adjoints->find(n->node_num)) pass_on(*n, *a, *adjoints);
  return 0;
}

// a is a copy: handing shares on may grow the store it came from.
void ihessBackwardEvaluator::pass_on(expression_node const& n, adjoint_pair a,
                                     walk_memo<adjoint_pair>& adjoints) {
  auto& s = eval_data;
  // Constants and variables have only the graph's exit node below them.
  if (n.function_type == EXPRINFO_CONSTANT) return;
  if (n.function_type == EXPRINFO_VARIABLE) {
    // The number is checked against both outputs before either is written, so a bad one leaves no
    // half-made update.
    int const v = n.params.nn();
    if (v < 0 || static_cast<std::size_t>(v) >= s.gradient->size() ||
        static_cast<std::size_t>(v) >= s.hessian_direction->size())
      throw api_exception(api_data_error, "ihessBackwardEvaluator: variable " +
                                              std::to_string(v) + " has no output entry");
    (*s.gradient)[v] += a.first;
    (*s.hessian_direction)[v] += a.second;
    return;
  }
  if (n.node_num >= s.first_partials->size() ||
      (*s.first_partials)[n.node_num].size() < n.n_children ||
      (*s.second_terms)[n.node_num].size() < n.n_children)
    throw api_exception(api_programming_error,
                        "ihessBackwardEvaluator: node " + std::to_string(n.node_num) +
                            " has no terms from the forward sweep");
  // Slot k of both rows belongs to child k, in the order of child_nodes().
  auto const& p = (*s.first_partials)[n.node_num];
  auto const& q = (*s.second_terms)[n.node_num];
  // A zero first adjoint stays exactly zero: multiplying it by an unbounded
  // partial must not turn it into an unbounded one.
  bool const zero = !(a.first != 0.0);
  const auto& children = n.child_nodes();
  for (std::size_t k = 0; k < children.size(); ++k)
    add_adjoint(adjoints, children[k]->node_num,
                adjoint_pair{zero ? a.first : a.first * p[k], a.second * p[k] + a.first * q[k]});
}

}  // namespace zeph
