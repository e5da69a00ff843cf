// The shared mathematics of the node kinds.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "api/evaluators/node_math.hpp"
#include "tests/support/mpfr_real.hpp"

namespace zeph {
namespace {

using test::mpfr_real;

bool same(interval const& a, interval const& b) { return a.inf() == b.inf() && a.sup() == b.sup(); }

TEST(node_math, small_cases_of_the_building_blocks) {
  EXPECT_TRUE(same(__power(2.0, interval::empty(), 0), interval(1.0)));
  const interval inv = __power(2.0, interval(1.0, 3.0), -1);
  EXPECT_TRUE(test::encloses(inv, mpfr_real(1.0) / mpfr_real(6.0)));
  EXPECT_TRUE(test::encloses(inv, mpfr_real(0.5)));
  EXPECT_LE(inv.width(), 1.0 / 3.0 + 1e-15);

  const interval a(0.0), b(5.0);
  EXPECT_TRUE(same(asqr_find_f1min(a, b, interval(1.0, 2.0)), interval(2.0)));
  EXPECT_TRUE(same(asqr_find_f1min(a, b, interval(6.0, 9.0)), interval(6.0)));
  EXPECT_TRUE(same(asqr_find_f1min(a, b, interval(4.0, 7.0)), interval(5.0)));
  EXPECT_TRUE(same(flb(interval(1.0), interval(2.0), interval(3.0)), interval(12.0)));
}

// (a - b + c)^2 + 4ab at a point, exactly.
mpfr_real asqr_at(double a, double b, double c) {
  const mpfr_real s = mpfr_real(a) - mpfr_real(b) + mpfr_real(c);
  return s * s + mpfr_real(4.0) * mpfr_real(a) * mpfr_real(b);
}

// Boxes on both sides of a + b + c = 0: where the function falls with a, the
// smallest a no longer gives the minimum.
TEST(node_math, asqr_range_contains_sampled_values) {
  const interval boxes[][3] = {
      {{1.0, 2.0}, {0.5, 1.5}, {-0.5, 3.0}},       // monotone in a
      {{-2.0, -1.0}, {0.5, 1.5}, {-1.0, 0.5}},     // falls with a
      {{-1.0, 1.0}, {-1.0, 1.0}, {-1.0, 1.0}},     // both
      {{3.0, 3.0}, {-5.0, 2.0}, {-4.0, 4.0}},      // point a
      {{0.0, 0.5}, {2.0, 4.0}, {1.0, 6.0}},        // edge minimum inside
  };
  std::mt19937_64 rng(11);
  for (auto const& box : boxes) {
    const interval r = asqr_range(box[0], box[1], box[2]);
    ASSERT_FALSE(r.is_empty());
    for (double a : test::sample_points(box[0], 3, rng))
      for (double b : test::sample_points(box[1], 3, rng))
        for (double c : test::sample_points(box[2], 3, rng))
          EXPECT_TRUE(test::encloses(r, asqr_at(a, b, c)))
              << "box " << box[0] << box[1] << box[2] << " at " << a << "," << b << "," << c;
  }
}

// Where the construction applies it is exact up to rounding, so it is
// narrower than the natural extension.
TEST(node_math, asqr_range_is_tighter_than_the_natural_extension_where_monotone) {
  const interval A(1.0, 2.0), B(0.5, 1.5), C(-0.5, 3.0);
  const interval r = asqr_range(A, B, C);
  const interval natural = flb(A, B, C);
  EXPECT_LT(r.width(), natural.width());
  EXPECT_TRUE(test::encloses(r, asqr_at(1.0, 1.5, -0.5)));
}

TEST(node_math, special_functions_contain_sampled_values) {
  std::mt19937_64 rng(3);
  const double cs[] = {-1.3, -0.4, 0.0, 0.7, 2.0};
  const interval xs[] = {{0.0, 0.8}, {0.3, 4.0}, {-3.0, 0.5}, {2.0, 2.0}};
  for (double c : cs)
    for (interval const& x : xs) {
      const interval f = xexp_range(x, c), df = xexp_derivative_range(x, c);
      for (double p : test::sample_points(x, 20, rng)) {
        const mpfr_real px(p), ec = exp(mpfr_real(c) * px);
        EXPECT_TRUE(test::encloses(f, px * ec)) << "xexp c=" << c << " x=" << p;
        EXPECT_TRUE(test::encloses(df, (mpfr_real(1.0) + mpfr_real(c) * px) * ec));
      }
      if (x.inf() <= 0.0) continue;  // sinh(c sqrt(x))/sqrt(x) is only defined for x > 0
      const interval g = sinhsqrt_range(x, c), dg = sinhsqrt_derivative_range(x, c);
      for (double p : test::sample_points(x, 20, rng)) {
        const mpfr_real px(p), s = sqrt(px), a = mpfr_real(c) * s;
        const mpfr_real val = mpfr_real(-2.0) * sinh(a) / s;
        EXPECT_TRUE(test::encloses(g, val)) << "sinhsqrt c=" << c << " x=" << p;
        const mpfr_real der =
            (mpfr_real(-1.0) / px) * (cosh(a) * mpfr_real(c) + val / mpfr_real(2.0));
        EXPECT_TRUE(test::encloses(dg, der)) << "sinhsqrt' c=" << c << " x=" << p;
      }
    }
  // At 0 the limits -2c and -c^3/3 stand in for the values.
  EXPECT_TRUE(test::encloses(sinhsqrt_range(interval(0.0, 1.0), 0.5), mpfr_real(-1.0)));
  EXPECT_TRUE(test::encloses(sinhsqrt_derivative_range(interval(0.0, 1.0), 3.0), mpfr_real(-9.0)));
}

// x log x: sampled values in ranges that reach 0, straddle 1/e or lie on one
// side of it; the least value -1/e (not a double) is kept; the value at 0 is
// the limit 0; no positive part, no value.
TEST(node_math, xlogx_range_contains_sampled_values_and_its_minimum) {
  std::mt19937_64 rng(5);
  const double near = 0.36787944117144233;  // the double nearest 1/e
  const interval xs[] = {{0.0, 1e-300}, {0.0, 0.3}, {1e-9, 1e-3}, {0.3, 0.4},
                         {near, near}, {std::nextafter(near, 0.0), std::nextafter(near, 1.0)},
                         {0.5, 7.0}, {-2.0, 0.5}, {1.0, 1e300}};
  const mpfr_real least = mpfr_real(-1.0) / exp(mpfr_real(1.0));
  for (interval const& x : xs) {
    const interval f = xlogx_range(x);
    for (double p : test::sample_points(x, 30, rng)) {
      if (p <= 0.0) continue;
      const mpfr_real px(p);
      EXPECT_TRUE(test::encloses(f, px * log(px))) << "x log x at " << p << " in " << test::bounds_text(x);
    }
    if (x.inf() <= near && near <= x.sup()) {
      EXPECT_TRUE(test::encloses(f, least)) << test::bounds_text(x);
    }
    if (x.inf() <= 0.0) {
      EXPECT_TRUE(test::encloses(f, mpfr_real(0.0))) << test::bounds_text(x);
    }
  }
  // Tight: -1/e to within a few ulps over [0, 1], and nothing above 0.
  const interval unit = xlogx_range(interval(0.0, 1.0));
  EXPECT_GT(unit.inf(), -0.3678794411714425);
  EXPECT_EQ(unit.sup(), 0.0);
  EXPECT_EQ(xlogx_range(interval(0.0)).sup(), 0.0);
  EXPECT_TRUE(xlogx_range(interval(-2.0, -1.0)).is_empty());
  EXPECT_EQ(xlogx_range(interval(2.0, std::numeric_limits<double>::infinity())).sup(),
            std::numeric_limits<double>::infinity());
}

// log(1 + t) / t: sampled values on both sides of 0, down to the pole at -1
// and up to large t; at 0 the limit 1; nothing at or below -1.
TEST(node_math, log1p_ratio_range_contains_sampled_values) {
  std::mt19937_64 rng(7);
  const interval ts[] = {{-1e-300, 1e-300}, {0.0, 1e-12}, {-0.5, 0.0}, {-1.0, -0.9}, {0.3, 40.0},
                         {-0.999, 3.0}, {1e10, 1e300}};
  for (interval const& t : ts) {
    const interval g = log1p_ratio_range(t);
    for (double p : test::sample_points(t, 30, rng)) {
      if (p <= -1.0) continue;
      const mpfr_real pt(p);
      const mpfr_real value = p == 0.0 ? mpfr_real(1.0) : log(mpfr_real(1.0) + pt) / pt;
      EXPECT_TRUE(test::encloses(g, value)) << "log(1 + t) / t at " << p << " in " << test::bounds_text(t);
    }
  }
  // Near 0 the bounds stay tight where log(1 + t) rounded would lose t.
  const interval tiny = log1p_ratio_range(interval(-1e-20, 1e-20));
  EXPECT_LT(tiny.width(), 1e-15);
  EXPECT_TRUE(log1p_ratio_range(interval(-3.0, -1.0)).is_empty());
  EXPECT_EQ(log1p_ratio_range(interval(-1.0, 0.0)).sup(), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace zeph
