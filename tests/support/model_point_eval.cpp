/*
 * Evaluates an expression graph at a point in ordinary double arithmetic. One pass in topological
 * order fills a table indexed by node number, and each node is computed from its children's
 * entries, its coefficients and its parameter. A node kind without a rule here raises logic_error.
 */
#include "tests/support/model_point_eval.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zeph::testing {

namespace {

double node_value(const expression_node& n, const std::vector<double>& v, const std::vector<double>& x) {
  const auto& ch = n.child_nodes();
  // arg is the child's value times its coefficient, raw the value alone. Products, quotients and
  // reciprocals use raw and never read coeffs.
  auto arg = [&](std::size_t i) { return n.coeffs[i] * v[ch[i]->node_num]; };
  auto raw = [&](std::size_t i) { return v[ch[i]->node_num]; };
  switch (n.function_type) {
    case EXPRINFO_CONSTANT: return n.params.nd();
    // The parameter is the variable's index in x, not its node number; at() throws if x is too
    // short.
    case EXPRINFO_VARIABLE: return x.at(static_cast<std::size_t>(n.params.nn()));
    case EXPRINFO_SUM: {
      double s = n.params.nd();
      for (std::size_t i = 0; i < ch.size(); ++i) s += arg(i);
      return s;
    }
    case EXPRINFO_PROD: {
      double p = n.params.nd();
      for (std::size_t i = 0; i < ch.size(); ++i) p *= raw(i);
      return p;
    }
    case EXPRINFO_DIV: {
      // The constant scales the numerator and every further child divides: constant 2 with
      // children 6 and 3 gives 12 / 3 = 4.
      double q = n.params.nd() * raw(0);
      for (std::size_t i = 1; i < ch.size(); ++i) q /= raw(i);
      return q;
    }
    case EXPRINFO_MAX:
    case EXPRINFO_MIN: {
      // The constant competes with the children. A NaN child is passed over, since fmax and fmin
      // then return the other operand.
      double e = n.params.nd();
      for (std::size_t i = 0; i < ch.size(); ++i)
        e = n.function_type == EXPRINFO_MAX ? std::fmax(e, arg(i)) : std::fmin(e, arg(i));
      return e;
    }
    case EXPRINFO_RECIPROCAL: return n.params.nd() / raw(0);
    // The constant is added inside the function: coefficient 2, child 3 and constant 1 give 7
    // squared, 49.
    case EXPRINFO_SQUARE: return std::pow(arg(0) + n.params.nd(), 2);
    case EXPRINFO_SQRT: return std::sqrt(arg(0) + n.params.nd());
    case EXPRINFO_ABS: return std::fabs(arg(0) + n.params.nd());
    case EXPRINFO_IPOW: return std::pow(arg(0), n.params.nn());
    case EXPRINFO_EXP: return std::exp(arg(0) + n.params.nd());
    case EXPRINFO_LOG: return std::log(arg(0) + n.params.nd());
    case EXPRINFO_SIN: return std::sin(arg(0) + n.params.nd());
    case EXPRINFO_COS: return std::cos(arg(0) + n.params.nd());
    case EXPRINFO_POW: return std::pow(arg(0) + n.params.nd(), arg(1));
    case EXPRINFO_ATAN2: return std::atan2(arg(0), arg(1));
    // Both branches were evaluated earlier, so a NaN in the one not chosen does no harm.
    case EXPRINFO_IF: return n.params.ni().contains(arg(0)) ? arg(1) : arg(2);
    case EXPRINFO_GHOST: return 0.0;
    default: throw std::logic_error("point_values: kind " + std::to_string(n.function_type));
  }
}

}  // namespace

std::vector<double> point_values(const model& m, const std::vector<double>& x) {
  std::vector<double> v(m.number_of_nodes(), 0.0);
  // Children must come before their parents in this order; a child not yet visited would be read
  // as 0.
  for (unsigned num : m.topological_order()) v[num] = node_value(m.node(num), v, x);
  return v;
}

}  // namespace zeph::testing
