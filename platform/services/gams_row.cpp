/*
 * Turns the two affine sides of a row into one body node and the range it must lie in. For an
 * inequality, build first has take_constant_parts strip both sides of constant terms and
 * coefficient errors, and subtracts their enclosures from the range; an equality skips this. A
 * right side that is then a plain constant goes into the range, any other is negated into the
 * body.
 */
#include "platform/services/gams_row.hpp"

#include <cmath>
#include <limits>

#include "platform/services/gams_constants.hpp"

namespace zeph::gams {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

interval relation_range(relation r, double rhs) {
  switch (r) {
    case relation::eq: return interval(rhs, rhs);
    case relation::le: return interval(-inf, rhs);
    case relation::ge: return interval(rhs, inf);
    case relation::none: break;
  }
  return interval(-inf, inf);
}

bool is_finite(const interval& x) { return !x.is_empty() && std::isfinite(x.inf()) && std::isfinite(x.sup()); }

}  // namespace

bool row_builder::over_constants(const expression_node& n) {
  if (n.function_type == EXPRINFO_CONSTANT) return true;
  if (n.function_type == EXPRINFO_VARIABLE || n.n_children == 0) return false;
  if (auto it = over_constants_.find(&n); it != over_constants_.end()) return it->second;
  bool all = true;
  for (const expression_node* c : n.child_nodes()) all = all && over_constants(*c);
  over_constants_.emplace(&n, all);
  return all;
}

interval row_builder::take_constant_parts(affine& a) {
  interval moved(0.0);
  std::vector<affine> kept{alg_.constant(a.constant)};
  for (const auto& [k, w] : a.terms) {
    const expression_node& n = *w;
    if (over_constants(n)) {
      const interval v = node_enclosure(w);
      if (is_finite(v)) {
        moved += k * v;
        continue;
      }
    } else if (n.function_type == EXPRINFO_PROD && n.n_children == 2 && n.params.kind() == alltype_double) {
      // c * x: the nearest double of the coefficient stays, its error times
      // the bounds of x moves.
      expression_node* c = n.child_nodes()[0];
      expression_node* x = n.child_nodes()[1];
      if (x->function_type == EXPRINFO_CONSTANT || over_constants(*x)) std::swap(c, x);
      if (x->function_type == EXPRINFO_VARIABLE && over_constants(*c) && is_finite(x->bounds)) {
        const interval coefficient = interval(k) * interval(n.params.nd()) * node_enclosure(model::walker(c));
        // A coefficient that is not finite, or whose midpoint is 0, fails the next test, and the
        // term stays in the body as it came.
        const double nearest = is_finite(coefficient) ? coefficient.mid() : 0.0;
        if (nearest != 0.0 && std::isfinite(nearest)) {
          kept.push_back(affine{0.0, {{nearest, model::walker(x)}}});
          // The difference encloses the coefficient's error: if that is at most 1e-17 and x lies
          // in [0, 10], the range moves by at most about 1e-16.
          moved += (coefficient - interval(nearest)) * x->bounds;
          continue;
        }
      }
    }
    kept.push_back(affine{0.0, {{k, w}}});
  }
  a = alg_.sum(std::move(kept));
  return moved;
}

row_builder::row row_builder::build(affine lhs, affine rhs, relation rel) {
  interval shift(0.0);
  if (rel != relation::eq) shift = take_constant_parts(lhs) - take_constant_parts(rhs);
  // For x =G= 0.1 with 0.1 as a constant node, the right side is left as 0 and shift is minus the
  // enclosure of 0.1, so [0, inf] - shift starts at that enclosure's lower end.
  if (rhs.is_constant()) return {alg_.materialize(lhs), relation_range(rel, rhs.constant) - shift};
  return {alg_.materialize(alg_.add(std::move(lhs), alg_.negate(rhs))), relation_range(rel, 0.0) - shift};
}

}  // namespace zeph::gams
