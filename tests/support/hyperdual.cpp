/*
 * Carries a value, two first derivatives and the mixed second derivative through arithmetic and
 * elementary functions. Sums and products have their own rules; the elementary functions except
 * sqr supply f, f' and f'' at the value and leave the rest to chain(). Division multiplies by a
 * reciprocal formed the same way.
 */
#include "tests/support/hyperdual.hpp"

namespace zeph::test {
namespace {

mpfr_real num(double x) { return mpfr_real(x); }

// f(x) from f(v), f'(v) and f''(v).
hyperdual chain(hyperdual const& x, mpfr_real const& f, mpfr_real const& f1,
                mpfr_real const& f2) {
  // The mixed term is f'' a b + f' c. For the cube at 2 with a = b = 1 and c = 0, f' and f'' are
  // both 12, so the result's c is 12.
  return {f, f1 * x.a, f1 * x.b, f2 * x.a * x.b + f1 * x.c};
}

}  // namespace

hyperdual hyperdual::constant(double x) { return {num(x), num(0), num(0), num(0)}; }

hyperdual hyperdual::variable(double x, double da, double db) {
  return {num(x), num(da), num(db), num(0)};
}

hyperdual operator+(hyperdual const& x, hyperdual const& y) {
  return {x.v + y.v, x.a + y.a, x.b + y.b, x.c + y.c};
}

hyperdual operator-(hyperdual const& x, hyperdual const& y) {
  return {x.v - y.v, x.a - y.a, x.b - y.b, x.c - y.c};
}

hyperdual operator*(hyperdual const& x, hyperdual const& y) {
  // The mixed derivative needs both cross terms: x * x at 3 with a = b = 1 and c = 0 gives 0 + 1 +
  // 1 + 0 = 2.
  return {x.v * y.v, x.a * y.v + x.v * y.a, x.b * y.v + x.v * y.b,
          x.c * y.v + x.a * y.b + x.b * y.a + x.v * y.c};
}

hyperdual operator/(hyperdual const& x, hyperdual const& y) {
  // The derivatives of 1 / y are -1 / y^2 and 2 / y^3; at y = 2 the three arguments are 0.5, -0.25
  // and 0.25.
  mpfr_real const inv = num(1) / y.v;
  return x * chain(y, inv, num(-1) * inv * inv, num(2) * inv * inv * inv);
}

hyperdual operator*(double k, hyperdual const& x) { return hyperdual::constant(k) * x; }

hyperdual operator+(hyperdual const& x, double k) { return x + hyperdual::constant(k); }

hyperdual sqr(hyperdual const& x) { return x * x; }

hyperdual sqrt(hyperdual const& x) {
  mpfr_real const s = sqrt(x.v);
  return chain(x, s, num(0.5) / s, num(-0.25) / (s * x.v));
}

hyperdual exp(hyperdual const& x) {
  mpfr_real const e = exp(x.v);
  return chain(x, e, e, e);
}

hyperdual log(hyperdual const& x) {
  return chain(x, log(x.v), num(1) / x.v, num(-1) / (x.v * x.v));
}

hyperdual sin(hyperdual const& x) {
  return chain(x, sin(x.v), cos(x.v), num(-1) * sin(x.v));
}

hyperdual cos(hyperdual const& x) {
  return chain(x, cos(x.v), num(-1) * sin(x.v), num(-1) * cos(x.v));
}

hyperdual sinh(hyperdual const& x) { return chain(x, sinh(x.v), cosh(x.v), sinh(x.v)); }

hyperdual atan2(hyperdual const& y, hyperdual const& x) {
  // The angle differs from atan(y / x) by a constant on each side of the
  // cut, so its derivatives are those of the quotient's arc tangent.
  hyperdual const q = y / x;
  mpfr_real const w = num(1) + q.v * q.v;
  // The value must come from atan2 to land in the right quadrant: for (1, -1) it is 3 pi / 4,
  // while the arc tangent of the quotient would be -pi / 4.
  hyperdual r = chain(q, atan2(y.v, x.v), num(1) / w, num(-2) * q.v / (w * w));
  return r;
}

hyperdual ipow(hyperdual const& x, int n) {
  mpfr_real const m = num(n);
  // For n = 0 and n = 1 the factors n and n - 1 make the surplus terms vanish. This relies on x.v
  // not being 0, where a negative power is infinite.
  return chain(x, pow(x.v, m), m * pow(x.v, num(n - 1)), m * num(n - 1) * pow(x.v, num(n - 2)));
}

}  // namespace zeph::test
