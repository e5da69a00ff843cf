/*
 * Sorts graph nodes into algebraic classes by passing a degree, and a mark for whatever is above
 * polynomial, from operands up to the nodes that use them. One walk in topological order fills a
 * table by node number; each node's kind picks a rule that combines its operands' entries, and the
 * table is turned into classes at the end. The result is read from structure alone, so it is an
 * upper estimate: terms that cancel, or coefficients of zero, still count. A separate test
 * recognizes constraints that merely bound one variable.
 */
#include "platform/services/expression_classes.hpp"

#include <algorithm>
#include <cmath>

namespace zeph {
namespace {

// Degree of a polynomial node, or a class above polynomial. Degrees are
// capped so that long products cannot overflow.
struct degree {
  unsigned d = 0;
  // Both fields are needed to recognize a constant: 1/x and sin(x) also carry d == 0 and differ
  // from a number only here.
  algebraic_class beyond = algebraic_class::constant;  // rational or other, else constant

  algebraic_class as_class() const {
    if (beyond != algebraic_class::constant) return beyond;
    switch (d) {
      case 0: return algebraic_class::constant;
      case 1: return algebraic_class::linear;
      case 2: return algebraic_class::quadratic;
      default: return algebraic_class::polynomial;
    }
  }
};

constexpr unsigned degree_cap = 1000;

degree sum_of(const std::vector<degree>& ds) {
  degree r;
  for (const auto& x : ds) {
    r.d = std::max(r.d, x.d);
    // Taking the maximum relies on the enumerators' order, in which constant is below rational and
    // rational below other.
    r.beyond = std::max(r.beyond, x.beyond);
  }
  return r;
}

degree scaled(degree x, long long k) {
  if (x.beyond != algebraic_class::constant) return x;
  // A negative power of a constant is still a constant, while x^-2 becomes rational.
  if (k < 0) return x.d == 0 ? x : degree{x.d, algebraic_class::rational};
  x.d = static_cast<unsigned>(std::min<long long>(degree_cap, static_cast<long long>(x.d) * k));
  return x;
}

degree product_of(const std::vector<degree>& ds) {
  degree r;
  for (const auto& x : ds) {
    // Both summands are at most 1000, so the addition cannot wrap before the cap is applied.
    r.d = std::min(degree_cap, r.d + x.d);
    r.beyond = std::max(r.beyond, x.beyond);
  }
  return r;
}

degree quotient(degree num, degree den) {
  degree r = num;
  // Only a denominator that varies changes the class: x^2/3 stays quadratic, 1/x is rational, and
  // x/sin(x) is other.
  if (den.beyond == algebraic_class::other) r.beyond = algebraic_class::other;
  else if (den.d > 0 || den.beyond == algebraic_class::rational)
    r.beyond = std::max(r.beyond, algebraic_class::rational);
  return r;
}

// A function that is not algebraic: constant over constants, other else.
degree transcendental(const std::vector<degree>& ds) {
  const degree s = sum_of(ds);
  if (s.d == 0 && s.beyond == algebraic_class::constant) return s;
  return degree{0, algebraic_class::other};
}

bool is_integer(double x) { return x == static_cast<double>(static_cast<long long>(x)); }

degree node_degree(const expression_node& n, const std::vector<degree>& by_node) {
  std::vector<degree> ds;
  for (const expression_node* c : n.child_nodes()) ds.push_back(by_node[c->node_num]);
  switch (n.function_type) {
    case EXPRINFO_CONSTANT: case EXPRINFO_GHOST: return degree{};
    case EXPRINFO_VARIABLE: return degree{1};
    case EXPRINFO_SUM: case EXPRINFO_LINEAR: case EXPRINFO_LIN: return sum_of(ds);
    case EXPRINFO_QUAD: return degree{2};
    case EXPRINFO_PROD: return product_of(ds);
    case EXPRINFO_SQUARE: return ds.empty() ? degree{} : scaled(ds[0], 2);
    case EXPRINFO_IPOW:
      return ds.empty() || n.params.kind() != alltype_int ? transcendental(ds) : scaled(ds[0], n.params.nn());
    case EXPRINFO_MONOME: {
      if (n.params.kind() != alltype_int_vector || n.params.n().size() != ds.size()) return transcendental(ds);
      std::vector<degree> powers;
      for (std::size_t i = 0; i < ds.size(); ++i) powers.push_back(scaled(ds[i], n.params.n()[i]));
      return product_of(powers);
    }
    case EXPRINFO_SCPROD: {
      std::vector<degree> terms;
      // Operands come in consecutive pairs: x, y, z, 2 give products of degree 2 and 1, hence
      // degree 2 for the sum.
      for (std::size_t i = 0; i + 1 < ds.size(); i += 2) terms.push_back(product_of({ds[i], ds[i + 1]}));
      return sum_of(terms);
    }
    case EXPRINFO_POLY: {
      if (ds.empty() || n.params.kind() != alltype_double_vector) return transcendental(ds);
      const auto& a = n.params.d();
      // The highest index with a nonzero coefficient is the power that counts: coefficients 1, 0,
      // 3, 0 give 2, so a quadratic operand yields degree 4.
      long long top = 0;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != 0.0) top = static_cast<long long>(i);
      return scaled(ds[0], top);
    }
    case EXPRINFO_RECIPROCAL: return ds.empty() ? degree{} : quotient(degree{}, ds[0]);
    case EXPRINFO_DIV: return ds.size() < 2 ? transcendental(ds) : quotient(ds[0], ds[1]);
    case EXPRINFO_POW:
      // x^c with a constant integer exponent c stays algebraic.
      if (ds.size() == 2 && ds[1].d == 0 && ds[1].beyond == algebraic_class::constant &&
          n.child_nodes()[1]->function_type == EXPRINFO_CONSTANT && n.child_nodes()[1]->params.kind() == alltype_double) {
        // The exponent includes its coefficient, so a node 1.5 with coefficient 2 is the exponent
        // 3.
        const double e = n.coeffs.at(1) * n.child_nodes()[1]->params.nd();
        if (is_integer(e) && std::fabs(e) <= degree_cap) return scaled(ds[0], static_cast<long long>(e));
      }
      return transcendental(ds);
    default: return transcendental(ds);
  }
}

}  // namespace

std::vector<algebraic_class> algebraic_classes(const model& m) {
  std::vector<degree> by_node(m.number_of_nodes());
  // Operands must come earlier in the order, since their entries are read here; one not yet filled
  // would pass for a constant.
  for (unsigned k : m.topological_order()) by_node[k] = node_degree(m.node(k), by_node);
  std::vector<algebraic_class> classes;
  classes.reserve(by_node.size());
  for (const auto& d : by_node) classes.push_back(d.as_class());
  return classes;
}

bool is_variable_bound(const expression_node& n) {
  if (n.function_type == EXPRINFO_VARIABLE) return true;
  if (n.function_type != EXPRINFO_SUM && n.function_type != EXPRINFO_LINEAR && n.function_type != EXPRINFO_LIN)
    return false;
  // With coefficient 0 the sum would be a constant and bound nothing.
  return n.n_children == 1 && n.child_nodes()[0]->function_type == EXPRINFO_VARIABLE && n.coeffs.at(0) != 0.0;
}

}  // namespace zeph
