#include "api/evaluators/ihess_backward_evaluator.hpp"

#include <string>

#include "api/exceptions.hpp"

namespace zeph {

ihessBackwardEvaluator::ihessBackwardEvaluator(ihessBackwardEvaluatorType const& state)
    : cached_backward_evaluator_base(state, nullptr) {}

ihessBackwardEvaluator::ihessBackwardEvaluator(ihessBackwardEvaluator const& o)
    : cached_backward_evaluator_base(o.eval_data, nullptr) {}

model::walker ihessBackwardEvaluator::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

bool ihessBackwardEvaluator::is_cached(expression_node const& n) {
  auto const& s = eval_data;
  if (s.cache == nullptr || n.n_parents < 2 || n.n_children == 0) return false;
  if (n.node_num >= s.cache->size() || (*s.cache)[n.node_num].empty()) return false;
  return variable_test(n);
}

int ihessBackwardEvaluator::calculate(expression_node const& n) {
  auto& s = eval_data;
  // Constants and variables have only the graph's exit node below them.
  if (n.function_type == EXPRINFO_CONSTANT) return 0;
  if (n.function_type == EXPRINFO_VARIABLE) {
    int const v = n.params.nn();
    if (v < 0 || static_cast<std::size_t>(v) >= s.gradient->size() ||
        static_cast<std::size_t>(v) >= s.hessian_direction->size())
      throw api_exception(api_data_error, "ihessBackwardEvaluator: variable " +
                                              std::to_string(v) + " has no output entry");
    (*s.gradient)[v] += s.adjoint;
    (*s.hessian_direction)[v] += s.second_adjoint;
    return 0;
  }
  if (n.node_num >= s.first_partials->size() ||
      (*s.first_partials)[n.node_num].size() < n.n_children ||
      (*s.second_terms)[n.node_num].size() < n.n_children)
    throw api_exception(api_programming_error,
                        "ihessBackwardEvaluator: node " + std::to_string(n.node_num) +
                            " has no terms from the forward sweep");
  interval const& p = (*s.first_partials)[n.node_num][0];
  interval const& q = (*s.second_terms)[n.node_num][0];
  s.child_index = 1;
  s.saved_second = s.second_adjoint;
  s.second_adjoint = s.second_adjoint * p + s.adjoint * q;
  s.saved_adjoint = s.adjoint;
  // A zero adjoint stays exactly zero: multiplying it by an unbounded
  // partial must not turn it into an unbounded one.
  if (s.adjoint != 0.0) s.adjoint = s.adjoint * p;
  return 1;
}

int ihessBackwardEvaluator::update(bool const&) {
  ++eval_data.child_index;
  return 0;
}

int ihessBackwardEvaluator::update(expression_node const& n, bool const&) {
  auto& s = eval_data;
  if (n.n_children == 0) return 0;
  int const k = s.child_index;
  if (static_cast<unsigned>(k) < n.n_children) {
    interval const& p = (*s.first_partials)[n.node_num][static_cast<std::size_t>(k)];
    interval const& q = (*s.second_terms)[n.node_num][static_cast<std::size_t>(k)];
    s.adjoint = s.saved_adjoint * p;
    s.second_adjoint = s.saved_second * p + s.saved_adjoint * q;
  }
  s.child_index = k + 1;
  return 0;
}

}  // namespace zeph
