#pragma once
// The forward value of the arithmetic node kinds, one definition for every
// number type the evaluators compute with: interval (enclosures), double
// (points) and dual numbers (values with a directional derivative). The
// interval evaluator, the propagation's local evaluation and the point
// evaluator behind the local solver all take these values from here, so that
// no copy of a kind's formula can drift from the others.
//
// The reach tests at the end say where the monotonicity and interval Newton
// tests lose their footing: on argument ranges that reach a point where the
// function is undefined, has a pole or jumps, the one-signed gradient of a
// box says nothing about the points next to it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/evaluators/node_math.hpp"
#include "api/interval_functions.hpp"
#include "platform/core/expression_kinds.hpp"
#include "platform/core/expression_node.hpp"

namespace zeph::node_value {

// Point counterparts of the interval functions, so that one templated body
// serves doubles as well (interval and dual overloads are found by argument
// lookup).
using std::atan;
using std::cos;
using std::exp;
using std::log;
using std::sin;
using std::sqrt;
inline double sqr(double a) { return a * a; }
inline double int_power(double a, long long n) { return std::pow(a, static_cast<double>(n)); }
inline double abs(double a) { return std::fabs(a); }
// The angle in (-pi, pi], as the enclosure has it: y + 0.0 turns a zero of
// either sign into +0, so that the negative horizontal axis gives pi; the
// origin has no angle.
inline double atan2(double y, double x) {
  if (y == 0.0 && x == 0.0) return std::numeric_limits<double>::quiet_NaN();
  return std::atan2(y + 0.0, x);
}
// x^y is exp(y log x): defined for x >= 0 only, like its enclosure.
inline double pow(double x, double y) {
  return x < 0.0 ? std::numeric_limits<double>::quiet_NaN() : std::pow(x, y);
}
inline double xexp(double x, double c) { return x * std::exp(c * x); }
inline double imax(double a, double b) { return std::max(a, b); }
inline double imin(double a, double b) { return std::min(a, b); }

// Interval forms that enclose tighter than the plain formula would.
inline interval int_power(interval const& u, long long n) { return __power(1.0, u, n); }
inline interval xexp(interval const& x, double c) { return xexp_range(x, c); }
inline interval asqr(interval const& a, interval const& b, interval const& c) { return asqr_range(a, b, c); }

// Other number types (dual numbers) take the plain formula.
template <class T>
T int_power(T const& u, long long n) {
  return power(u, static_cast<int>(n));
}
template <class T>
T xexp(T const& x, double c) {
  return x * exp(T(c) * x);
}
// (a - b + c)^2 + 4ab (EXPRINFO_ASQR) from its three children's values.
template <class T>
T asqr(T const& a, T const& b, T const& c) {
  return sqr(a - b + c) + T(4.0) * a * b;
}

// True for the kinds `unary` computes.
inline bool is_unary(int kind) {
  switch (kind) {
    case EXPRINFO_RECIPROCAL: case EXPRINFO_SQUARE: case EXPRINFO_SQRT: case EXPRINFO_ABS:
    case EXPRINFO_EXP: case EXPRINFO_LOG: case EXPRINFO_SIN: case EXPRINFO_COS:
    case EXPRINFO_IPOW: case EXPRINFO_GAUSS: case EXPRINFO_XEXP:
      return true;
    default:
      return false;
  }
}

// True for the kinds of one argument that compute f(u) of the shifted
// argument u = c_0 x + nd.
inline bool is_shifted(int kind) {
  switch (kind) {
    case EXPRINFO_SQUARE: case EXPRINFO_SQRT: case EXPRINFO_ABS: case EXPRINFO_EXP:
    case EXPRINFO_LOG: case EXPRINFO_SIN: case EXPRINFO_COS:
      return true;
    default:
      return false;
  }
}

// c x for an interval x and a point coefficient c: a unit one gives x as it
// is (the product of intervals widens bounds below 2^-960 by an ulp, though
// nothing is rounded), another scales x, which gives the product of
// intervals without its case analysis.
inline interval point_times(double c, interval const& x) { return c == 1.0 ? x : c * x; }

// The argument of f(c_0 x + nd), the form of most kinds of one argument.
// The point evaluator keeps c and nd beside its steps and calls the first
// form, so that it need not read the node.
template <class T>
T shifted(double c, double nd, T const& x) {
  if constexpr (std::is_same_v<T, interval>) {
    return point_times(c, x) + T(nd);
  } else {
    return T(c) * x + T(nd);
  }
}
template <class T>
T shifted(expression_node const& n, T const& x) {
  return shifted(n.coeffs[0], n.params.nd(), x);
}

// f(u) for a kind of `is_shifted`, from the shifted argument u.
template <int Kind, class T>
T of_shifted(T const& u) {
  if constexpr (Kind == EXPRINFO_SQUARE) return sqr(u);
  else if constexpr (Kind == EXPRINFO_SQRT) return sqrt(u);
  else if constexpr (Kind == EXPRINFO_ABS) return abs(u);
  else if constexpr (Kind == EXPRINFO_EXP) return exp(u);
  else if constexpr (Kind == EXPRINFO_LOG) return log(u);
  else if constexpr (Kind == EXPRINFO_SIN) return sin(u);
  else {
    static_assert(Kind == EXPRINFO_COS, "not a kind of is_shifted");
    return cos(u);
  }
}

// The value of a node of one argument (a kind of `is_unary`) from its child's
// value x.
template <class T>
T unary(expression_node const& n, T const& x) {
  const double c = n.coeffs[0];
  switch (n.function_type) {
    case EXPRINFO_RECIPROCAL: return T(n.params.nd()) / x;
    case EXPRINFO_SQUARE: return of_shifted<EXPRINFO_SQUARE>(shifted(n, x));
    case EXPRINFO_SQRT: return of_shifted<EXPRINFO_SQRT>(shifted(n, x));
    case EXPRINFO_ABS: return of_shifted<EXPRINFO_ABS>(shifted(n, x));
    case EXPRINFO_EXP: return of_shifted<EXPRINFO_EXP>(shifted(n, x));
    case EXPRINFO_LOG: return of_shifted<EXPRINFO_LOG>(shifted(n, x));
    case EXPRINFO_SIN: return of_shifted<EXPRINFO_SIN>(shifted(n, x));
    case EXPRINFO_COS: return of_shifted<EXPRINFO_COS>(shifted(n, x));
    case EXPRINFO_IPOW: return int_power(T(c) * x, n.params.nn());
    case EXPRINFO_GAUSS: {
      auto const& p = n.params.d();
      return exp(-sqr((T(c) * x - T(p.at(0))) / T(p.at(1))));
    }
    default:  // EXPRINFO_XEXP
      return xexp(x, c);
  }
}

// True for the sums of scaled children (sum_fold, sum_of_terms).
inline bool is_sum(int kind) { return kind == EXPRINFO_SUM || kind == EXPRINFO_LINEAR; }

// True for the kinds that fold their children in one at a time.
inline bool is_fold(int kind) {
  switch (kind) {
    case EXPRINFO_SUM: case EXPRINFO_LINEAR: case EXPRINFO_PROD: case EXPRINFO_MAX:
    case EXPRINFO_MIN: case EXPRINFO_MONOME: case EXPRINFO_SCPROD: case EXPRINFO_DIV:
      return true;
    default:
      return false;
  }
}

// The value of a folding kind before its first child.
template <class T>
T fold_start(expression_node const& n) {
  switch (n.function_type) {
    case EXPRINFO_LINEAR: case EXPRINFO_SCPROD: return T(0.0);
    case EXPRINFO_MONOME: return T(1.0);
    default: return T(n.params.nd());  // sum, product, max, min, quotient
  }
}

// A sum's value after taking in a child of value x and coefficient c.
template <class T>
T add_term(T const& acc, T const& c, T const& x) {
  if constexpr (std::is_same_v<T, interval>) {
    if (c.lo == c.hi) return acc + point_times(c.lo, x);
  }
  return acc + c * x;
}

// A sum (EXPRINFO_SUM, EXPRINFO_LINEAR) from its start acc (fold_start),
// its k coefficients c and its children's values x(0) .. x(k - 1); the
// point evaluator reads the values where they lie.
template <class T, class Values>
T sum_fold(T acc, double const* c, std::size_t k, Values const& x) {
  for (std::size_t i = 0; i < k; ++i) acc = add_term(acc, T(c[i]), x(i));
  return acc;
}
// A product (EXPRINFO_PROD) likewise, from its start nd.
template <class T, class Values>
T product_fold(T acc, std::size_t k, Values const& x) {
  for (std::size_t i = 0; i < k; ++i) acc = acc * x(i);
  return acc;
}
// A quotient nd x_0 / x_1 / ... (EXPRINFO_DIV) after taking in child k's
// value x, and from its start nd and all its children's values.
template <class T>
T quotient_step(T const& acc, T const& x, std::size_t k) {
  return k == 0 ? acc * x : acc / x;
}
template <class T, class Values>
T quotient_fold(T acc, std::size_t k, Values const& x) {
  for (std::size_t i = 0; i < k; ++i) acc = quotient_step(acc, x(i), i);
  return acc;
}

// The value after taking in child k's value x; `held` carries the first
// factor of a pair of a scalar product from its even child to its odd one.
template <class T>
T fold_step(expression_node const& n, T const& acc, T const& x, std::size_t k, T& held) {
  const T c(n.coeffs[k]);
  switch (n.function_type) {
    case EXPRINFO_PROD: return acc * x;
    case EXPRINFO_MAX: return imax(acc, x * c);
    case EXPRINFO_MIN: return imin(acc, x * c);
    case EXPRINFO_MONOME: return acc * int_power(c * x, n.params.n().at(k));
    case EXPRINFO_SCPROD:
      if (k % 2 == 0) {
        held = c * x;
        return acc;
      }
      return acc + held * (c * x);
    case EXPRINFO_DIV: return quotient_step(acc, x, k);
    default: return add_term(acc, c, x);  // sum, linear
  }
}

// A product nd x log(c x) of a node x and a log of that same node (c > 0, no
// shift): the index of the plain factor x, or -1 for any other node. Taken
// factor by factor its enclosure is useless near 0 ([0, e] times (-inf, log e]
// gives -inf), though the function tends to 0 there.
inline int xlog_factor(expression_node const& n) {
  if (n.function_type != EXPRINFO_PROD || n.n_children != 2) return -1;
  auto const& ch = n.child_nodes();
  for (int k = 0; k < 2; ++k) {
    expression_node const& l = *ch[static_cast<std::size_t>(1 - k)];
    if (l.function_type == EXPRINFO_LOG && l.n_children == 1 && l.child_nodes()[0] == ch[static_cast<std::size_t>(k)] &&
        l.coeffs[0] > 0.0 && l.params.nd() == 0.0)
      return k;
  }
  return -1;
}

// The range of a product that xlog_factor recognises from the range x of its
// plain factor: nd x log(c x) = (nd / c) u log u with u = c x.
inline interval xlog_product(expression_node const& n, interval const& x) {
  const double c = n.child_nodes()[static_cast<std::size_t>(1 - xlog_factor(n))]->coeffs[0];
  return interval(n.params.nd()) / interval(c) * xlogx_range(c * x);
}

// A quotient nd A / y whose numerator A is a log of a ratio that equals
// 1 + (a multiple of y) / x, or a product with one such factor:
//   log(1 + c q y / x), where q y / x is a quotient node over the divisor y;
//   log(N / D), where the sums N and D differ by k y only (N = D + k y, the
//   factor k made of the terms in y that the two do not share).
// Divided factor by factor it is unbounded wherever y reaches 0, though
// log(1 + t) / t tends to 1 at t = 0; and where D is huge, N / D rounds
// outward to a wide range about 1 whose log gives no bound at all. The
// quotient is nd (the other factors) (s / x) g(t), with s = c q and
// t = c q y / x, or s = k, x = D and t = k y / D; g = log1p_ratio_range.
struct log_ratio_quotient {
  expression_node const* ratio = nullptr;  // q y / x, or N / D
  expression_node const* divisor = nullptr;  // y
  double quotient_nd = 0.0;                // nd of the quotient
  double log_coeff = 0.0;                  // c
  double product_nd = 1.0;                 // nd of a product numerator
  std::vector<expression_node const*> others;  // the product's other factors
  // N / D only: the terms in y of N and of D, each as its coefficient in
  // N - D (exact: the coefficient or its negation), the product's nd and
  // the product's other factor (null for y itself).
  struct y_term {
    double coeff;
    double scale;
    expression_node const* factor;
  };
  bool shifted = false;  // the log's argument is N / D
  std::vector<y_term> y_terms;

  explicit log_ratio_quotient(expression_node const& n) {
    if (n.function_type != EXPRINFO_DIV || n.n_children != 2) return;
    expression_node const* a = n.child_nodes()[0];
    expression_node const* y = n.child_nodes()[1];
    expression_node const* log_factor = nullptr;
    if (a->function_type == EXPRINFO_PROD) {
      product_nd = a->params.nd();
      for (expression_node const* f : a->child_nodes()) {
        if (log_factor == nullptr && takes_log_of_ratio(*f, y) != form::none) log_factor = f;
        else others.push_back(f);
      }
    } else if (takes_log_of_ratio(*a, y) != form::none) {
      log_factor = a;
    }
    if (log_factor == nullptr) return;
    ratio = log_factor->child_nodes()[0];
    divisor = y;
    quotient_nd = n.params.nd();
    log_coeff = log_factor->coeffs[0];
    shifted = takes_log_of_ratio(*log_factor, y) == form::shifted;
    if (shifted) {
      collect_y_terms(*ratio->child_nodes()[0], y, 1.0, y_terms);
      collect_y_terms(*ratio->child_nodes()[1], y, -1.0, y_terms);
    }
  }
  bool found() const { return ratio != nullptr; }

  // The quotient's range from the ranges of nodes (range(node) -> interval).
  template <class Range>
  interval range(Range&& of) const {
    interval s, x, t;
    if (!shifted) {
      const interval c(log_coeff);
      s = c * interval(ratio->params.nd());
      x = of(*ratio->child_nodes()[1]);
      t = c * of(*ratio);
    } else {
      s = interval(0.0);
      for (y_term const& term : y_terms) {
        const interval scale = interval(term.coeff) * interval(term.scale);
        s += term.factor == nullptr ? scale : scale * of(*term.factor);
      }
      x = of(*ratio->child_nodes()[1]);
      t = s * of(*divisor) / x;
    }
    interval v = interval(quotient_nd) * interval(product_nd) * (s / x) * log1p_ratio_range(t);
    for (expression_node const* f : others) v *= of(*f);
    return v;
  }

 private:
  enum class form { none, quotient, shifted };

  // log(c u + 1) with u = q y / x, or log(u) with u = N / D, N = D + k y.
  static form takes_log_of_ratio(expression_node const& f, expression_node const* y) {
    if (f.function_type != EXPRINFO_LOG || f.n_children != 1) return form::none;
    expression_node const& u = *f.child_nodes()[0];
    if (u.function_type != EXPRINFO_DIV || u.n_children != 2 || u.coeffs[0] != 1.0 || u.coeffs[1] != 1.0)
      return form::none;
    if (f.params.nd() == 1.0) return u.child_nodes()[0] == y ? form::quotient : form::none;
    const bool shifted = f.params.nd() == 0.0 && f.coeffs[0] == 1.0 && u.params.nd() == 1.0 &&
                         differ_by_multiple_of(*u.child_nodes()[0], *u.child_nodes()[1], y);
    return shifted ? form::shifted : form::none;
  }

  // A term of a sum that is a multiple of y: y itself or a product y f (or
  // f y) of two factors. Sets *factor to f (null for y itself) and *scale to
  // the product's nd.
  static bool is_y_term(expression_node const& t, expression_node const* y, expression_node const** factor,
                        double* scale) {
    *factor = nullptr;
    *scale = 1.0;
    if (&t == y) return true;
    if (t.function_type != EXPRINFO_PROD || t.n_children != 2) return false;
    auto const& ch = t.child_nodes();
    if (ch[0] != y && ch[1] != y) return false;
    *factor = ch[0] == y ? ch[1] : ch[0];
    *scale = t.params.nd();
    return true;
  }

  // Sums n and d with the same constant whose terms not in y agree one for
  // one, node and coefficient: then n - d is a multiple of y.
  static bool differ_by_multiple_of(expression_node const& n, expression_node const& d, expression_node const* y) {
    if (n.function_type != EXPRINFO_SUM || d.function_type != EXPRINFO_SUM || n.params.nd() != d.params.nd())
      return false;
    std::vector<std::pair<expression_node const*, double>> rest_n = rest(n, y), rest_d = rest(d, y);
    std::sort(rest_n.begin(), rest_n.end());
    std::sort(rest_d.begin(), rest_d.end());
    return rest_n == rest_d;
  }

  // The terms of sum n not in y, as (node, coefficient).
  static std::vector<std::pair<expression_node const*, double>> rest(expression_node const& n,
                                                                     expression_node const* y) {
    std::vector<std::pair<expression_node const*, double>> r;
    expression_node const* factor;
    double scale;
    for (std::size_t k = 0; k < n.child_nodes().size(); ++k)
      if (!is_y_term(*n.child_nodes()[k], y, &factor, &scale)) r.emplace_back(n.child_nodes()[k], n.coeffs[k]);
    return r;
  }

  static void collect_y_terms(expression_node const& sum, expression_node const* y, double sign,
                              std::vector<y_term>& out) {
    expression_node const* factor;
    double scale;
    for (std::size_t k = 0; k < sum.child_nodes().size(); ++k)
      if (is_y_term(*sum.child_nodes()[k], y, &factor, &scale))
        out.push_back({sign * sum.coeffs[k], scale, factor});
  }
};

// The value of a folding kind from the values of all its children. The
// commonest kinds, sums, products and quotients, are told apart once rather
// than at every child; they take the same steps as fold_step.
template <class T>
T fold(expression_node const& n, std::span<T const> x) {
  T acc = fold_start<T>(n), held(0.0);
  auto at = [x](std::size_t k) -> T const& { return x[k]; };
  switch (n.function_type) {
    case EXPRINFO_SUM: case EXPRINFO_LINEAR:
      if constexpr (std::is_same_v<T, interval>) {
        acc = sum_of_terms(acc, n.coeffs.data(), x.size(), x.data());
      } else {
        acc = sum_fold(acc, n.coeffs.data(), x.size(), at);
      }
      break;
    case EXPRINFO_PROD:
      acc = product_fold(acc, x.size(), at);
      break;
    case EXPRINFO_DIV:
      acc = quotient_fold(acc, x.size(), at);
      break;
    default:
      for (std::size_t k = 0; k < x.size(); ++k) acc = fold_step(n, acc, x[k], k, held);
  }
  // Both enclose the product's range; the factor-wise one keeps what the
  // log's own range knows.
  if constexpr (std::is_same_v<T, interval>) {
    const int f = xlog_factor(n);
    if (f >= 0) acc.intersectwith(xlog_product(n, x[static_cast<std::size_t>(f)]));
  }
  return acc;
}

// The base of x^y (EXPRINFO_POW) from the first child's value a.
template <class T>
T pow_base(expression_node const& n, T const& a) {
  return T(n.coeffs[0]) * a + T(n.params.nd());
}

// x^y (EXPRINFO_POW) from the values a and b of the base and exponent
// children.
template <class T>
T raise(expression_node const& n, T const& a, T const& b) {
  return pow(pow_base(n, a), T(n.coeffs[1]) * b);
}

// The angle of the point (c_1 b, c_0 a) (EXPRINFO_ATAN2), in (-pi, pi]: in
// the left half plane it differs from atan(a / b) by pi.
template <class T>
T angle(expression_node const& n, T const& a, T const& b) {
  return atan2(T(n.coeffs[0]) * a, T(n.coeffs[1]) * b);
}

// --- where the tests that need a smooth function must stay away -----------

// How far argument ranges reach beyond where a kind's function is smooth
// (defined, continuous and differentiable around every point). Ordered, so
// that the worst of several is the largest.
enum class reach {
  smooth = 0,
  // Every point has a value, but some lies on the edge of the domain
  // (sqrt at 0) or on a jump (arctan2 on its cut).
  edge = 1,
  // Some point has no value: outside the domain (sqrt of a negative
  // number, log of 0) or at a pole.
  undefined = 2,
};

// Raises *worst, when there is one, to r: a walk collects the worst reach of
// its nodes.
inline void raise_reach(reach* worst, reach r) {
  if (worst != nullptr && r > *worst) *worst = r;
}

// The reach of the node's function where its argument ranges over u, given
// whether u holds points without a value and points on the domain's edge.
inline reach reach_of(bool undefined_somewhere, bool on_edge) {
  return undefined_somewhere ? reach::undefined : on_edge ? reach::edge : reach::smooth;
}

// u holds 0.
inline bool holds_zero(interval const& u) { return u.inf() <= 0.0 && 0.0 <= u.sup(); }

// Whether a quotient of range v over a divisor of range y is worth a look as
// a log_ratio_quotient: where y reaches 0, or where v is unbounded (a huge
// divisor leaves the log's argument a wide range about 1), the factors'
// ranges give no finite bound that the joint enclosure may give.
inline bool log_ratio_due(interval const& y, interval const& v) {
  return holds_zero(y) || !(std::isfinite(v.inf()) && std::isfinite(v.sup()));
}
// A domain [0, inf): u holds a negative point, or reaches 0.
inline reach closed_halfline(interval const& u) { return reach_of(u.inf() < 0.0, u.inf() <= 0.0); }
// A domain (0, inf) or the line without 0 (a pole at 0).
inline reach open_at_zero(interval const& u, bool pole) {
  return reach_of(pole ? holds_zero(u) : u.inf() <= 0.0, false);
}

// For a node of one argument over the child's range x.
inline reach unary_reach(expression_node const& n, interval const& x) {
  switch (n.function_type) {
    case EXPRINFO_RECIPROCAL: return n.params.nd() != 0.0 ? open_at_zero(x, true) : reach::smooth;
    case EXPRINFO_SQRT: return closed_halfline(shifted(n, x));
    case EXPRINFO_LOG: return open_at_zero(shifted(n, x), false);
    case EXPRINFO_IPOW:
      return n.params.nn() < 0 ? open_at_zero(n.coeffs[0] * x, true) : reach::smooth;
    case EXPRINFO_SINHSQRT: return closed_halfline(x);
    default: return reach::smooth;
  }
}

// A divisor over range u (DIV, the factors of negative exponent of MONOME).
inline reach divisor_reach(interval const& u) { return open_at_zero(u, true); }

// x^y over the ranges a and b of the base and exponent children: exp(y log x)
// has a value for x > 0, and at x = 0 only for y > 0.
inline reach pow_reach(expression_node const& n, interval const& a, interval const& b) {
  const interval base = pow_base(n, a);
  const bool zero_power = base.inf() <= 0.0 && (n.coeffs[1] * b).inf() <= 0.0;
  return reach_of(base.inf() < 0.0 || zero_power, base.inf() <= 0.0);
}

// The angle of (c_1 b, c_0 a) jumps by 2 pi across the negative horizontal
// axis {a = 0, b < 0} and has no value at the origin.
inline reach angle_reach(expression_node const& n, interval const& a, interval const& b) {
  const interval y = n.coeffs[0] * a, x = n.coeffs[1] * b;
  return reach_of(holds_zero(y) && holds_zero(x), holds_zero(y) && x.inf() <= 0.0);
}

}  // namespace zeph::node_value
