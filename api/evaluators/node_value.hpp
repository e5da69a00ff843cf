#pragma once
// The forward value of the node kinds of one and two arguments, one
// definition for every number type the evaluators compute with: interval
// (enclosures), double (points) and dual numbers (values with a directional
// derivative). The interval evaluator, the propagation's local evaluation and
// the point evaluator behind the local solver all take these values from
// here, so that no copy of a kind's formula can drift from the others.
//
// The domain-edge tests say where the monotonicity and interval Newton tests
// lose their footing: on argument ranges that reach a point where the
// function is undefined, has a pole or jumps, the one-signed gradient of a
// box says nothing about the points next to it.

#include <cmath>
#include <limits>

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
inline double atan2(double y, double x) { return std::atan2(y, x); }
// x^y is exp(y log x): defined for x >= 0 only, like its enclosure.
inline double pow(double x, double y) {
  return x < 0.0 ? std::numeric_limits<double>::quiet_NaN() : std::pow(x, y);
}
inline double xexp(double x, double c) { return x * std::exp(c * x); }

// Interval forms that enclose tighter than the plain formula would.
inline interval int_power(interval const& u, long long n) { return __power(1.0, u, n); }
inline interval xexp(interval const& x, double c) { return xexp_range(x, c); }

// Other number types (dual numbers) take the plain formula.
template <class T>
T int_power(T const& u, long long n) {
  return power(u, static_cast<int>(n));
}
template <class T>
T xexp(T const& x, double c) {
  return x * exp(T(c) * x);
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

// The argument of f(c_0 x + nd), the form of most kinds of one argument.
template <class T>
T shifted(expression_node const& n, T const& x) {
  return T(n.coeffs[0]) * x + T(n.params.nd());
}

// The value of a node of one argument (a kind of `is_unary`) from its child's
// value x.
template <class T>
T unary(expression_node const& n, T const& x) {
  const double c = n.coeffs[0];
  switch (n.function_type) {
    case EXPRINFO_RECIPROCAL: return T(n.params.nd()) / x;
    case EXPRINFO_SQUARE: return sqr(shifted(n, x));
    case EXPRINFO_SQRT: return sqrt(shifted(n, x));
    case EXPRINFO_ABS: return abs(shifted(n, x));
    case EXPRINFO_EXP: return exp(shifted(n, x));
    case EXPRINFO_LOG: return log(shifted(n, x));
    case EXPRINFO_SIN: return sin(shifted(n, x));
    case EXPRINFO_COS: return cos(shifted(n, x));
    case EXPRINFO_IPOW: return int_power(T(c) * x, n.params.nn());
    case EXPRINFO_GAUSS: {
      auto const& p = n.params.d();
      return exp(-sqr((T(c) * x - T(p.at(0))) / T(p.at(1))));
    }
    default:  // EXPRINFO_XEXP
      return xexp(x, c);
  }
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

// The angle of the point (c_1 b, c_0 a) (EXPRINFO_ATAN2), in [-pi, pi]: in
// the left half plane it differs from atan(a / b) by pi.
template <class T>
T angle(expression_node const& n, T const& a, T const& b) {
  return atan2(T(n.coeffs[0]) * a, T(n.coeffs[1]) * b);
}

// --- where the tests that need a smooth function must stay away -----------

// u reaches or holds 0.
inline bool reaches_zero(interval const& u) { return !(u.inf() > 0.0 || u.sup() < 0.0); }
// u reaches 0 or lies partly or wholly below it.
inline bool reaches_nonpositive(interval const& u) { return !(u.inf() > 0.0); }

// For a node of one argument over the child's range x: true when the
// argument reaches the edge of the function's domain (sqrt, log) or a pole
// (reciprocal, negative integer power).
inline bool unary_domain_edge(expression_node const& n, interval const& x) {
  switch (n.function_type) {
    case EXPRINFO_RECIPROCAL: return n.params.nd() != 0.0 && reaches_zero(x);
    case EXPRINFO_SQRT: case EXPRINFO_LOG: return reaches_nonpositive(shifted(n, x));
    case EXPRINFO_IPOW: return n.params.nn() < 0 && reaches_zero(n.coeffs[0] * x);
    case EXPRINFO_SINHSQRT: return reaches_nonpositive(x);
    default: return false;
  }
}

// x^y over the base child's range a: defined for a positive base only, so a
// base reaching 0 is the domain's edge.
inline bool pow_domain_edge(expression_node const& n, interval const& a) {
  return reaches_nonpositive(pow_base(n, a));
}

// The angle jumps by 2 pi across the negative horizontal axis (and is
// undefined at the origin): an edge when the point (c_1 b, c_0 a) may lie on
// {a = 0, b <= 0}.
inline bool angle_domain_edge(expression_node const& n, interval const& a, interval const& b) {
  return reaches_zero(n.coeffs[0] * a) && reaches_nonpositive(n.coeffs[1] * b);
}

}  // namespace zeph::node_value
