/*
 * Expands graph nodes into explicit polynomials of degree at most two and classifies the curvature
 * of such a polynomial. quadratic_expansions hands the nodes to expand in topological order, and
 * expand builds a node's polynomial from its children's entries in the shared vector by add and
 * times. An empty optional stands for a failed expansion and passes on to the nodes built on it.
 * hessian_definiteness works separately on a finished polynomial: it builds the dense Hessian,
 * tries a cheap test for mixed signs and computes the eigenvalues only if that test settles
 * nothing.
 */
#include "platform/services/quadratic_expansion.hpp"

#include <algorithm>
#include <cmath>

namespace zeph {

// Terms that cancel stay in the maps with coefficient 0, so a key's presence does not prove that
// the term is there; the degree tests look at the values instead.
quadratic_polynomial& quadratic_polynomial::add(const quadratic_polynomial& p, double scale) {
  constant += scale * p.constant;
  for (const auto& [k, a] : p.linear) linear[k] += scale * a;
  for (const auto& [k, a] : p.quadratic) quadratic[k] += scale * a;
  return *this;
}

bool quadratic_polynomial::has_quadratic_terms() const {
  return std::any_of(quadratic.begin(), quadratic.end(), [](const auto& e) { return e.second != 0.0; });
}

std::optional<quadratic_polynomial> quadratic_polynomial::times(const quadratic_polynomial& p) const {
  const bool mine = has_quadratic_terms(), theirs = p.has_quadratic_terms();
  auto has_linear = [](const quadratic_polynomial& q) {
    return std::any_of(q.linear.begin(), q.linear.end(), [](const auto& e) { return e.second != 0.0; });
  };
  // Judged by nonzero coefficients, so a quadratic may still be multiplied by a polynomial whose
  // linear terms have cancelled to 0.
  if ((mine && (theirs || has_linear(p))) || (theirs && has_linear(*this))) return std::nullopt;
  // (c + l + q)(c' + l' + q') = c p + c' (l + q) + l l', the rest vanishing.
  quadratic_polynomial r;
  r.add(p, constant);
  quadratic_polynomial own_part = *this;
  // The product of the two constants came in with p above; left here it would count twice. For (1
  // + x0)(2 + x0), the first add gives 2 + x0, the second adds 2 x0 and the loop adds x0^2: 2 + 3
  // x0 + x0^2.
  own_part.constant = 0.0;
  r.add(own_part, p.constant);
  for (const auto& [i, a] : linear)
    for (const auto& [j, b] : p.linear) r.quadratic[{std::min(i, j), std::max(i, j)}] += a * b;
  return r;
}

namespace {

using expansion = std::optional<quadratic_polynomial>;

quadratic_polynomial constant_polynomial(double c) {
  quadratic_polynomial p;
  p.constant = c;
  return p;
}

// Multiplies step by step and stops at the first product above degree two: a base with a linear
// term fails at its third factor. Power 0 gives the constant 1, and a negative power gives none
// even for a constant base.
expansion power_of(const expansion& base, long long n) {
  if (!base || n < 0) return std::nullopt;
  expansion r = constant_polynomial(1.0);
  for (long long i = 0; i < n && r; ++i) r = r->times(*base);
  return r;
}

double double_param(const expression_node& n, double def) {
  return n.params.kind() == alltype_double ? n.params.nd() : def;
}

// The children's entries in by_node must be filled before this call, since an entry not yet filled
// reads as a failed expansion.
expansion expand(const expression_node& n, const std::vector<expansion>& by_node) {
  const auto& ch = n.child_nodes();
  auto child = [&](std::size_t i) -> const expansion& { return by_node[ch[i]->node_num]; };
  auto scaled_child = [&](std::size_t i, double s) -> expansion {
    if (!child(i)) return std::nullopt;
    quadratic_polynomial p;
    return p.add(*child(i), s);
  };
  switch (n.function_type) {
    case EXPRINFO_CONSTANT: return constant_polynomial(double_param(n, 0.0));
    case EXPRINFO_VARIABLE: {
      quadratic_polynomial p;
      // The key is the variable's number taken from the node's parameter, not the node's number,
      // so nodes for the same variable share one term.
      p.linear[static_cast<unsigned>(n.params.nn())] = 1.0;
      return p;
    }
    case EXPRINFO_SUM: case EXPRINFO_LINEAR: case EXPRINFO_LIN: {
      // Only the plain sum reads its parameter as an added constant; the two linear kinds start
      // from 0.
      quadratic_polynomial p = constant_polynomial(n.function_type == EXPRINFO_SUM ? double_param(n, 0.0) : 0.0);
      for (std::size_t i = 0; i < ch.size(); ++i) {
        if (!child(i)) return std::nullopt;
        p.add(*child(i), n.coeffs.at(i));
      }
      return p;
    }
    case EXPRINFO_PROD: {
      expansion p = constant_polynomial(double_param(n, 1.0));
      for (std::size_t i = 0; i < ch.size() && p; ++i) p = child(i) ? p->times(*child(i)) : std::nullopt;
      return p;
    }
    case EXPRINFO_SQUARE: {
      expansion u = scaled_child(0, n.coeffs.at(0));
      // The offset goes in before squaring: coefficient 2, offset 1 and child x0 give (1 + 2 x0)^2
      // = 1 + 4 x0 + 4 x0^2.
      if (u) u->constant += double_param(n, 0.0);
      return power_of(u, 2);
    }
    case EXPRINFO_IPOW:
      return n.params.kind() == alltype_int ? power_of(scaled_child(0, n.coeffs.at(0)), n.params.nn()) : std::nullopt;
    case EXPRINFO_MONOME: {
      if (n.params.kind() != alltype_int_vector || n.params.n().size() != ch.size()) return std::nullopt;
      expansion p = constant_polynomial(1.0);
      for (std::size_t i = 0; i < ch.size() && p; ++i) {
        // The coefficient is raised along with its child: coefficient 3 and exponent 2 on x0
        // contribute 9 x0^2.
        const expansion f = power_of(scaled_child(i, n.coeffs.at(i)), n.params.n()[i]);
        p = f ? p->times(*f) : std::nullopt;
      }
      return p;
    }
    case EXPRINFO_SCPROD: {
      quadratic_polynomial p;
      // Children are taken in pairs, (0, 1), (2, 3) and so on, and the pairs' products are summed.
      // Coefficients 2 and 3 on x0 and x1 add 6 x0 x1.
      for (std::size_t i = 0; i + 1 < ch.size(); i += 2) {
        const expansion a = scaled_child(i, n.coeffs.at(i)), b = scaled_child(i + 1, n.coeffs.at(i + 1));
        const expansion t = a && b ? a->times(*b) : std::nullopt;
        if (!t) return std::nullopt;
        p.add(*t, 1.0);
      }
      return p;
    }
    default: return std::nullopt;
  }
}

// Eigenvalues of the symmetric matrix a (n x n, row-major) by cyclic Jacobi
// rotations.
std::vector<double> symmetric_eigenvalues(std::vector<double> a, std::size_t n) {
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) off += a[i * n + j] * a[i * n + j];
    // An absolute threshold on the sum of squares above the diagonal; a matrix of order 0 or 1
    // leaves here at once.
    if (off < 1e-30) break;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) {
        const double apq = a[p * n + q];
        if (apq == 0.0) continue;
        const double theta = (a[q * n + q] - a[p * n + p]) / (2.0 * apq);
        // The smaller root of t^2 + 2 theta t - 1 = 0, the tangent of the angle that zeroes
        // a[p][q]; |t| <= 1 keeps the rotation small. For the matrix with rows (0, 1) and (1, 0),
        // theta = 0 and t = 1, and the diagonal becomes -1 and 1.
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (std::size_t k = 0; k < n; ++k) {
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        // The rows must be turned as well as the columns: only both together keep the matrix
        // symmetric and its eigenvalues unchanged.
        for (std::size_t k = 0; k < n; ++k) {
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
      }
  }
  std::vector<double> ev(n);
  for (std::size_t i = 0; i < n; ++i) ev[i] = a[i * n + i];
  return ev;
}

// Whether the symmetric matrix a (n x n, row-major) has an eigenvalue below
// -margin and one above margin, as told by its principal submatrices of
// orders one and two: the least (greatest) eigenvalue of a principal
// submatrix bounds the matrix's own from above (below). An indefinite
// quadratic is mostly told so at once, without the rotations, which cost
// n^3 a sweep (a sum of 100 products x_i x_{i+1} took most of a second's
// start). Otherwise, or when the submatrices' eigenvalues lie within the
// margin, the rotations decide.
bool has_eigenvalues_of_both_signs(const std::vector<double>& a, std::size_t n, double margin) {
  bool below = false, above = false;
  for (std::size_t i = 0; i < n && !(below && above); ++i) {
    const double d = a[i * n + i];
    below = below || d < -margin;
    above = above || d > margin;
    for (std::size_t j = i + 1; j < n && !(below && above); ++j) {
      const double b = a[i * n + j];
      // With b = 0 the pair's eigenvalues are d and e themselves, which the diagonal test covers.
      if (b == 0.0) continue;
      const double e = a[j * n + j];
      const double centre = 0.5 * (d + e), radius = std::hypot(0.5 * (d - e), b);
      below = below || centre - radius < -margin;
      above = above || centre + radius > margin;
    }
  }
  return below && above;
}

}  // namespace

std::vector<expansion> quadratic_expansions(const model& m) {
  std::vector<expansion> by_node(m.number_of_nodes());
  for (unsigned k : m.topological_order()) by_node[k] = expand(m.node(k), by_node);
  return by_node;
}

int hessian_definiteness(const quadratic_polynomial& p) {
  // Larger quadratics are left undecided rather than spending cubic time.
  constexpr std::size_t largest = 200;
  std::map<unsigned, std::size_t> index;
  for (const auto& [ij, a] : p.quadratic)
    if (a != 0.0) index.emplace(ij.first, 0), index.emplace(ij.second, 0);
  if (index.empty()) return 2;
  if (index.size() > largest) return 0;
  std::size_t n = 0;
  // Numbers the variables that occur in nonzero terms 0 to n - 1, so the matrix's order depends on
  // them and not on the size of the model.
  for (auto& e : index) e.second = n++;
  std::vector<double> h(n * n, 0.0);
  double scale = 0.0;
  for (const auto& [ij, a] : p.quadratic) {
    if (a == 0.0) continue;
    const std::size_t i = index[ij.first], j = index[ij.second];
    // a x_i^2 has second derivative 2a, while a x_i x_j puts a in both mirrored places. x0^2 + 3
    // x0 x1 gives the rows (2, 3) and (3, 0), with eigenvalues of about 4.16 and -2.16:
    // indefinite.
    if (i == j) h[i * n + i] += 2.0 * a;
    else h[i * n + j] += a, h[j * n + i] += a;
    scale = std::max(scale, 2.0 * std::fabs(a));
  }
  const double tol = 1e-9 * scale * static_cast<double>(n);
  // Twice the tolerance used below, so a quadratic called indefinite here lies clearly outside
  // what the eigenvalue tests would forgive.
  if (has_eigenvalues_of_both_signs(h, n, 2.0 * tol)) return 0;
  const std::vector<double> ev = symmetric_eigenvalues(std::move(h), n);
  const bool psd = std::all_of(ev.begin(), ev.end(), [&](double e) { return e >= -tol; });
  const bool nsd = std::all_of(ev.begin(), ev.end(), [&](double e) { return e <= tol; });
  return psd ? 1 : nsd ? -1 : 0;
}

}  // namespace zeph
