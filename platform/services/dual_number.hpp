#pragma once

#include <cmath>

#include "api/evaluators/node_value.hpp"

namespace zeph {

// A value with one directional derivative (tangent): arithmetic on dual
// numbers is forward-mode differentiation. Running the local derivatives of a
// node kind on dual numbers gives their own derivative along a direction,
// which is what a Hessian-vector product needs.
struct dual {
  double v = 0.0;  // value
  double t = 0.0;  // tangent

  dual() = default;
  dual(double value, double tangent = 0.0) : v(value), t(tangent) {}

  dual& operator+=(const dual& o) { return *this = {v + o.v, t + o.t}; }
  dual& operator-=(const dual& o) { return *this = {v - o.v, t - o.t}; }
  dual& operator*=(const dual& o) { return *this = {v * o.v, t * o.v + v * o.t}; }
  dual& operator/=(const dual& o) { return *this = {v / o.v, (t * o.v - v * o.t) / (o.v * o.v)}; }
};

inline dual operator+(dual a, const dual& b) { return a += b; }
inline dual operator-(dual a, const dual& b) { return a -= b; }
inline dual operator*(dual a, const dual& b) { return a *= b; }
inline dual operator/(dual a, const dual& b) { return a /= b; }
inline dual operator-(const dual& a) { return {-a.v, -a.t}; }

inline dual sqr(const dual& a) { return a * a; }
inline dual sqrt(const dual& a) {
  const double s = std::sqrt(a.v);
  return {s, a.t / (2.0 * s)};
}
inline dual exp(const dual& a) {
  const double e = std::exp(a.v);
  return {e, e * a.t};
}
inline dual log(const dual& a) { return {std::log(a.v), a.t / a.v}; }
inline dual sin(const dual& a) { return {std::sin(a.v), std::cos(a.v) * a.t}; }
inline dual cos(const dual& a) { return {std::cos(a.v), -std::sin(a.v) * a.t}; }
inline dual atan(const dual& a) { return {std::atan(a.v), a.t / (1.0 + a.v * a.v)}; }
// The angle of the point (x, y), with the value of the double one.
inline dual atan2(const dual& y, const dual& x) {
  return {node_value::atan2(y.v, x.v), (x.v * y.t - y.v * x.t) / (x.v * x.v + y.v * y.v)};
}
inline dual power(const dual& a, int n) {
  if (n == 0) return {1.0, 0.0};
  return {std::pow(a.v, n), n * std::pow(a.v, n - 1) * a.t};
}
inline dual pow(const dual& a, const dual& b) { return exp(b * log(a)); }
// Branches of max, min and abs follow the values; the derivative is the
// branch's derivative (a one-sided one at a tie).
inline dual imax(const dual& a, const dual& b) { return b.v > a.v ? b : a; }
inline dual imin(const dual& a, const dual& b) { return b.v < a.v ? b : a; }
inline dual abs(const dual& a) { return a.v < 0.0 ? -a : a; }

}  // namespace zeph
