/*
 * Assigns a curvature to each node of the expression graph and condenses the results into two
 * integer codes. curvatures walks the nodes in topological order and stores each result in a table
 * by node number, which parents read back, so children must come first. Nodes with a quadratic
 * expansion are judged by their Hessian, the others by composition rules over their scaled
 * children. infer then joins the curvatures of objective and constraints with their algebraic
 * classes. The value unknown means that nothing was proved, not that the node is nonconvex.
 */
#include "platform/services/simple_convexity.hpp"

#include <cmath>

#include "api/exceptions.hpp"
#include "platform/services/expression_classes.hpp"
#include "platform/services/quadratic_expansion.hpp"
#include "platform/services/structure_info.hpp"

namespace zeph_im {
namespace {

curvature flipped(curvature c) {
  if (c == curvature::convex) return curvature::concave;
  if (c == curvature::concave) return curvature::convex;
  return c;
}

// A zero factor makes even an unknown term constant, because the term vanishes.
curvature scaled(curvature c, double s) { return s < 0 ? flipped(c) : s == 0 ? curvature::constant : c; }

bool at_most_affine(curvature c) { return c == curvature::constant || c == curvature::linear; }
bool convex_like(curvature c) { return at_most_affine(c) || c == curvature::convex; }
bool concave_like(curvature c) { return at_most_affine(c) || c == curvature::concave; }

// unknown absorbs everything and constant is neutral. linear plus convex stays convex, while
// convex plus concave proves nothing.
curvature sum_of(curvature a, curvature b) {
  if (a == curvature::unknown || b == curvature::unknown) return curvature::unknown;
  if (at_most_affine(a)) return b == curvature::constant ? a : b;
  if (at_most_affine(b)) return a;
  return a == b ? a : curvature::unknown;
}

curvature by_hessian(const zeph::quadratic_polynomial& p) {
  switch (zeph::hessian_definiteness(p)) {
    // With no curvature in the quadratic part, the linear part alone separates constant from
    // linear.
    case 2: return p.linear.empty() ? curvature::constant : curvature::linear;
    case 1: return curvature::convex;
    case -1: return curvature::concave;
    default: return curvature::unknown;
  }
}

curvature by_composition(const zeph::expression_node& n, const std::vector<curvature>& by_node) {
  const auto& ch = n.child_nodes();
  // Child i after its coefficient is applied: for exp(-2*u) with u concave, arg(0) is convex, so
  // the exp is accepted.
  auto arg = [&](std::size_t i) { return scaled(by_node[ch[i]->node_num], n.coeffs.at(i)); };
  switch (n.function_type) {
    case zeph::EXPRINFO_SUM: case zeph::EXPRINFO_LINEAR: case zeph::EXPRINFO_LIN: {
      curvature c = curvature::constant;
      for (std::size_t i = 0; i < ch.size(); ++i) c = sum_of(c, arg(i));
      return c;
    }
    case zeph::EXPRINFO_MAX: case zeph::EXPRINFO_MIN: {
      const bool is_max = n.function_type == zeph::EXPRINFO_MAX;
      // Affine terms pass either test, so a max of affine terms reports convex, never linear.
      for (std::size_t i = 0; i < ch.size(); ++i)
        if (!(is_max ? convex_like(arg(i)) : concave_like(arg(i)))) return curvature::unknown;
      return is_max ? curvature::convex : curvature::concave;
    }
    case zeph::EXPRINFO_EXP: return convex_like(arg(0)) ? curvature::convex : curvature::unknown;
    case zeph::EXPRINFO_LOG: case zeph::EXPRINFO_SQRT:
      return concave_like(arg(0)) ? curvature::concave : curvature::unknown;
    case zeph::EXPRINFO_SQUARE: case zeph::EXPRINFO_ABS:
      // A convex argument is not enough: (x^2 - 1)^2 has second derivative -4 at x = 0.
      return at_most_affine(arg(0)) ? curvature::convex : curvature::unknown;
    case zeph::EXPRINFO_IPOW:
      // The kind is tested before nn() reads the integer. Odd powers stay unknown, since x^3
      // changes curvature at 0.
      return n.params.kind() == zeph::alltype_int && n.params.nn() > 0 && n.params.nn() % 2 == 0 &&
                     at_most_affine(arg(0))
                 ? curvature::convex
                 : curvature::unknown;
    case zeph::EXPRINFO_NORM:
      for (std::size_t i = 0; i < ch.size(); ++i)
        if (!at_most_affine(arg(i))) return curvature::unknown;
      // The triangle inequality, and with it convexity, needs an order of at least 1.
      return n.params.kind() == zeph::alltype_double && n.params.nd() >= 1.0 ? curvature::convex
                                                                                : curvature::unknown;
    default: return curvature::unknown;
  }
}

// Whether l <= g <= u keeps the feasible set convex.
bool convex_constraint(curvature g, zeph::interval const& range) {
  if (at_most_affine(g)) return true;
  // A curved equality is rejected: x^2 = 1 holds at two separate points.
  if (range.inf() == range.sup()) return false;
  if (g == curvature::convex) return !std::isfinite(range.inf());
  if (g == curvature::concave) return !std::isfinite(range.sup());
  return false;
}

}  // namespace

std::vector<curvature> curvatures(const zeph::model& m) {
  const auto expansions = zeph::quadratic_expansions(m);
  std::vector<curvature> by_node(m.number_of_nodes(), curvature::constant);
  for (unsigned k : m.topological_order()) {
    const zeph::expression_node& n = m.node(k);
    // The expansion goes before composition because it sees cancellation: 2*x^2 - x^2 adds convex
    // to concave and would end unknown, yet its Hessian is positive.
    if (n.var_indicator.none()) by_node[k] = curvature::constant;
    else if (expansions[k]) by_node[k] = by_hessian(*expansions[k]);
    else by_node[k] = by_composition(n, by_node);
  }
  return by_node;
}

simple_convexity::simple_convexity(gptr<zeph::work_node> const& node)
    : inference_engine(node, "Simple Convexity Detector") {}

zeph::ie_return_type simple_convexity::infer(zeph::control_data const& data) {
  if (!data.check_service("test and type")) throw zeph::inference_engine_exception(name + ": unknown service!");
  const zeph::model& m = engine_model(*this);
  const std::vector<curvature> curv = curvatures(m);
  const std::vector<zeph::algebraic_class> classes = zeph::algebraic_classes(m);

  int objective = 0;
  // Both start true, so a model without objective and constraints gets problem class 0.
  bool convex = true, at_most_quadratic = true;
  if (const zeph::expression_node* o = objective_node(m)) {
    // A negative objective factor flips the curvature, so a concave objective node then counts as
    // convex.
    const curvature c = scaled(curv[o->node_num], m.objective_factor());
    const bool quadratic = classes[o->node_num] <= zeph::algebraic_class::quadratic;
    objective = c == curvature::constant ? 0
                : c == curvature::linear ? 1
                : c == curvature::convex ? (quadratic ? 2 : 3)
                : c == curvature::concave ? 4
                                          : 5;
    convex = convex_like(c);
    at_most_quadratic = quadratic;
  }
  for (const auto& w : m.constraints()) {
    convex = convex && convex_constraint(curv[w->node_num], w->bounds);
    at_most_quadratic = at_most_quadratic && classes[w->node_num] <= zeph::algebraic_class::quadratic;
  }
  zeph::ie_return_type answer("SUCCESS", 0);
  answer.set_information("objective", zeph::basic_alltype(objective), false);
  // Nonconvexity is decided first: a quadratic but nonconvex problem gets 1, not 0.
  answer.set_information("problem class", zeph::basic_alltype(!convex ? 1 : at_most_quadratic ? 0 : 3), false);
  return answer;
}

}  // namespace zeph_im
