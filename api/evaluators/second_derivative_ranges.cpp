#include "api/evaluators/second_derivative_ranges.hpp"

#include <cmath>
#include <limits>

namespace zeph {
namespace {

double const inf = std::numeric_limits<double>::infinity();

// Enclosure of Euler's number.
interval const euler(2.718281828459045, 2.7182818284590455);

// (2 + c x) exp(c x) at the point x.
interval xexp_second_factor(double x, double c) {
  interval const cx = interval(c) * interval(x);
  return (2.0 + cx) * exp(cx);
}

// The second derivative of -2 sinh(c sqrt(x)) / sqrt(x) at the point x >= 0,
// (3 c cosh(c s) - (3 + c^2 x) sinh(c s) / s) / (2 x^2) with s = sqrt(x).
interval sinhsqrt_second_at(double x, double c) {
  interval const ci(c);
  if (x == 0.0) return -(ci * sqr(sqr(ci))) / 30.0;
  interval const xi(x);
  interval const s = sqrt(xi);
  interval const cs = ci * s;
  interval const numerator = 3.0 * ci * cosh(cs) - (3.0 + sqr(ci) * xi) * sinh(cs) / s;
  return numerator / (2.0 * sqr(xi));
}

}  // namespace

interval xexp_second_derivative_range(interval const& x, double c) {
  if (x.is_empty()) return x;
  if (c == 0.0) return interval(0.0);
  interval h = xexp_second_factor(x.lo, c);
  h.hullwith(xexp_second_factor(x.hi, c));
  // (2 + c x) exp(c x) turns at x = -3/c, where it is -exp(-3).
  interval const turn = interval(-3.0) / interval(c);
  if (turn.lo <= x.hi && x.lo <= turn.hi) h.hullwith(-(1.0 / (euler * sqr(euler))));
  return interval(c) * h;
}

// Every term of the power series of the second derivative in x has the sign
// of -c and grows in x, so the function is monotone and its range lies
// between its values at the two ends.
interval sinhsqrt_second_derivative_range(interval const& x, double c) {
  if (x.is_empty()) return x;
  double const lo = std::max(x.lo, 0.0);
  if (x.hi < 0.0) return interval::empty();
  if (std::isinf(x.hi)) return interval(-inf, inf);
  interval r = sinhsqrt_second_at(lo, c);
  r.hullwith(sinhsqrt_second_at(x.hi, c));
  return r;
}

}  // namespace zeph
