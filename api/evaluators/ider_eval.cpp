#include "api/evaluators/ider_eval.hpp"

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
          ider_eval_type{&partials, &gradient, &box, &m, interval(0.0), seed, 0}, nullptr) {}

model::walker ider_eval::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

std::vector<interval> const& ider_eval::partials_of(expression_node const& n) const {
  auto const& store = *eval_data.partials;
  if (n.node_num >= store.size() || store[n.node_num].size() < n.n_children)
    throw api_exception(api_data_error,
                        prefix + "no partials for node " +
                            convert_to_str(static_cast<int>(n.node_num)));
  return store[n.node_num];
}

int ider_eval::calculate(expression_node const& n) {
  auto& d = eval_data;
  const interval a = d.adjoint;
  switch (n.function_type) {
    case EXPRINFO_CONSTANT:
      return 0;
    case EXPRINFO_VARIABLE:
      gradient_entry(*d.gradient, n.params.nn()) += a;
      return 0;
    case EXPRINFO_LIN:
      for_each_linear_entry(*d.model, n.params.nn(), [&](int j, double aj) {
        gradient_entry(*d.gradient, j) += aj * a;
      });
      return 0;
    case EXPRINFO_QUAD:
      throw nyi_exception(prefix + "QUAD");
    default:
      break;
  }
  if (equals_point(a, 0.0)) return 0;
  d.child_index = 1;
  d.saved_adjoint = a;
  d.adjoint = a * partials_of(n)[0];
  return 1;
}

int ider_eval::update(bool const&) {
  ++eval_data.child_index;
  return 0;
}

int ider_eval::update(expression_node const& n, bool const&) {
  auto& d = eval_data;
  if (n.n_children == 0) return 0;
  const unsigned k = d.child_index;
  if (k < n.n_children) d.adjoint = d.saved_adjoint * partials_of(n)[k];
  ++d.child_index;
  return 0;
}

}  // namespace zeph
