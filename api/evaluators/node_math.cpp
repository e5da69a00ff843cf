#include "api/evaluators/node_math.hpp"

#include <cmath>
#include <limits>

#include "api/interval_functions.hpp"

namespace zeph {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

bool finite_bounds(interval const& x) {
  return std::isfinite(x.inf()) && std::isfinite(x.sup());
}

// e, between its neighbouring doubles.
interval euler() { return interval(2.718281828459045, 2.7182818284590455); }

}  // namespace

interval flb(interval const& a, interval const& b, interval const& c) {
  const interval four_a = 4.0 * a;
  const interval product = four_a * b;
  const interval base = (c - b) + a;
  return sqr(base) + product;
}

interval asqr_find_f1min(interval const& a, interval const& b,
                         interval const& c) {
  const interval d = b - a;
  if (c.inf() > d.sup()) return interval(c.inf());
  if (d.inf() > c.sup()) return interval(c.sup());
  interval m = c;
  m.intersectwith(d);
  return m;
}

interval wide_power(interval const& x, long long n) {
  constexpr long long lowest = std::numeric_limits<int>::min();
  constexpr long long highest = std::numeric_limits<int>::max();
  // Both factors enclose their powers wherever x^n is defined, so their
  // product encloses x^n.
  if (n < lowest) return power(x, static_cast<int>(lowest)) * power(x, static_cast<int>(n - lowest));
  if (n > highest) return power(x, static_cast<int>(highest)) * power(x, static_cast<int>(n - highest));
  return power(x, static_cast<int>(n));
}

interval __power(double c, interval const& x, long long n) {
  if (n == 0) return interval(1.0);
  const interval u = c * x;
  switch (n) {
    case -1: return 1.0 / u;
    case 1: return u;
    case 2: return sqr(u);
    case -2: return 1.0 / sqr(u);
    default: return wide_power(u, n);
  }
}

interval asqr_range(interval const& A, interval const& B, interval const& C) {
  if (A.is_empty() || B.is_empty() || C.is_empty()) return interval(NAN);
  // d/da of the function is 2 (a + b + c): only where that is certainly
  // non-negative do the smallest a give the minimum and the largest a the
  // maximum.
  const interval grad_floor = interval(A.inf()) + B.inf() + C.inf();
  if (!(grad_floor.inf() >= 0.0)) return flb(A, B, C);

  const interval a_lo(A.inf());
  const interval a_hi(A.sup());
  // For fixed a the function is convex in (b, c): the minimum lies on an edge
  // of the (B, C) rectangle, the maximum in a corner.
  double lo = inf;
  auto take_min = [&lo](interval const& v) {
    lo = std::isnan(v.inf()) ? -inf : std::fmin(lo, v.inf());
  };
  for (double c : {C.inf(), C.sup()}) {
    const interval cp(c);
    take_min(flb(a_lo, asqr_find_f1min(a_lo, cp, B), cp));
  }
  for (double b : {B.inf(), B.sup()}) {
    const interval bp(b);
    take_min(flb(a_lo, bp, asqr_find_f1min(a_lo, bp, C)));
  }
  double hi = -inf;
  for (double b : {B.inf(), B.sup()})
    for (double c : {C.inf(), C.sup()}) {
      const interval v = flb(a_hi, interval(b), interval(c));
      hi = std::isnan(v.sup()) ? inf : std::fmax(hi, v.sup());
    }
  return interval(lo, hi);
}

interval xexp_range(interval const& x, double c) {
  if (x.is_empty()) return x;
  const interval cc(c);
  if (!finite_bounds(x)) return x * exp(cc * x);
  const interval xl(x.inf());
  const interval xh(x.sup());
  interval v = xl * exp(xl * cc);
  v.hullwith(xh * exp(xh * cc));
  const interval turn = -1.0 / cc;
  if (c != 0.0 && turn.inf() <= x.sup() && x.inf() <= turn.sup())
    v.hullwith(turn / euler());
  return v;
}

interval xexp_derivative_range(interval const& x, double c) {
  if (x.is_empty()) return x;
  const interval cc(c);
  if (!finite_bounds(x)) return (1.0 + x * cc) * exp(x * cc);
  const interval xl(x.inf());
  const interval xh(x.sup());
  interval g = (1.0 + xl * cc) * exp(xl * cc);
  g.hullwith((1.0 + xh * cc) * exp(xh * cc));
  const interval turn = -2.0 / cc;
  if (c != 0.0 && turn.inf() <= x.sup() && x.inf() <= turn.sup())
    g.hullwith(-1.0 / sqr(euler()));
  return g;
}

interval xlogx_range(interval const& x) {
  if (x.is_empty() || x.sup() < 0.0) return interval::empty();
  // Decreasing on [0, 1/e], increasing beyond: the hull of the values at the
  // ends, and the minimum where the ends straddle the turning point.
  auto at = [](double p) {
    if (p <= 0.0) return interval(0.0);
    if (!std::isfinite(p)) return interval(inf);
    const interval xp(p);
    return xp * log(xp);
  };
  const double lo = std::fmax(x.inf(), 0.0);
  interval v = at(lo);
  v.hullwith(at(x.sup()));
  const interval turn = 1.0 / euler();
  if (lo <= turn.sup() && turn.inf() <= x.sup()) v.hullwith(-turn);
  return v;
}

interval log1p_ratio_range(interval const& t) {
  if (t.is_empty() || !(t.sup() > -1.0)) return interval::empty();
  // Falling: the least value at the largest t, the greatest at the least.
  const double lo = t.sup() > 0.0 ? (1.0 / (1.0 + interval(t.sup()))).inf() : 1.0;
  const double hi = t.inf() < 0.0 ? (t.inf() <= -1.0 ? inf : (1.0 / (1.0 + interval(t.inf()))).sup()) : 1.0;
  return interval(lo, hi);
}

namespace {

// Both sinh-sqrt functions are monotone in x >= 0, so their range is the hull
// of the values at the ends of x; `at` gives the value at one end, `at_zero`
// the limit at 0 and `towards_infinity` the sign of the limit for large x.
template <class At>
interval monotone_on_halfline(interval const& x, interval const& at_zero,
                              double towards_infinity, At at) {
  if (x.is_empty() || x.sup() < 0.0) return interval(NAN);
  auto value = [&](double p) { return p <= 0.0 ? at_zero : at(p); };
  interval v = value(std::fmax(x.inf(), 0.0));
  if (std::isfinite(x.sup()))
    v.hullwith(value(x.sup()));
  else if (towards_infinity != 0.0)
    v.hullwith(interval(towards_infinity * inf));
  return v;
}

}  // namespace

interval sinhsqrt_range(interval const& x, double c) {
  return monotone_on_halfline(x, interval(-2.0 * c), -c, [c](double p) {
    const interval s = sqrt(interval(p));
    return (-2.0 / s) * sinh(s * c);
  });
}

interval sinhsqrt_derivative_range(interval const& x, double c) {
  return monotone_on_halfline(x, -ipow(interval(c), 3) / 3.0, -c, [c](double p) {
    const interval xp(p);
    const interval s = sqrt(xp);
    const interval a = s * c;
    const interval f = (-2.0 / s) * sinh(a);
    return (-1.0 / xp) * (cosh(a) * c + f / 2.0);
  });
}

interval sign_range(interval const& u) {
  if (u.inf() > 0.0) return interval(1.0);
  if (u.sup() < 0.0) return interval(-1.0);
  return interval(-1.0, 1.0);
}

interval hull_with_zero(interval const& c) {
  interval h(0.0);
  h.hullwith(c);
  return h;
}

}  // namespace zeph
