// Truncated interval Taylor arithmetic.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

#include "api/evaluators/diffI.hpp"
#include "api/exceptions.hpp"
#include "tests/support/mpfr_real.hpp"

namespace {

using zeph::interval;
using zeph::test::encloses;
using zeph::test::mpfr_real;

mpfr_real num(double x) { return mpfr_real(x); }

// For k of 0 or 1 the loop does not run and the result is 1. The product is built in mpfr_real,
// not in int, and factorial(4) gives 24.
mpfr_real factorial(int k) {
  mpfr_real r = num(1);
  for (int i = 2; i <= k; ++i) r = r * num(i);
  return r;
}

// The generalised binomial coefficient (alpha choose k).
mpfr_real binomial(double alpha, int k) {
  mpfr_real r = num(1);
  // Step i multiplies by (alpha - i) / (i + 1): alpha = 0.5 and k = 2 give 0.5 * (-0.5) / 2 =
  // -0.125. For a non-negative integer alpha one factor is zero once k exceeds it, so binomial(2,
  // 3) is 0; a negative alpha has no such cut.
  for (int i = 0; i < k; ++i) r = r * (num(alpha) - num(i)) / num(i + 1);
  return r;
}

mpfr_real sign(int k) { return num(k % 2 == 0 ? 1 : -1); }

TEST(DiffI, ConstructionAndDegreeChanges) {
  diffI const c(3.0, 1);
  EXPECT_EQ(c.deg(), 1);
  EXPECT_EQ(c[0].lo, 3.0);
  EXPECT_EQ(c[1].hi, 0.0);
  diffI d;
  EXPECT_EQ(d.deg(), 4);
  // Written before the degree is lowered, to show that setDeg keeps the coefficients that remain.
  d[1] = interval(5.0);
  d.setDeg(1);
  EXPECT_EQ(d.deg(), 1);
  EXPECT_EQ(d[1].lo, 5.0);
  diffI big(2.0, 1);
  big.setDeg(7);  // beyond the inline coefficients
  big[7] = interval(1.0);
  // The copy is taken between two writes to big[7], so reading 1 from it afterwards proves that it
  // has its own storage for the higher coefficients.
  diffI const copy(big);
  big[7] = interval(2.0);
  EXPECT_EQ(copy[0].lo, 2.0);
  // Coefficient 6 was not written by the test, so this checks that raising the degree fills the
  // new places with zero.
  EXPECT_EQ(copy[6].hi, 0.0);
  EXPECT_EQ(copy[7].lo, 1.0);
}

TEST(DiffI, DegreeMismatchReportsBothDegrees) {
  diffI target(2);
  diffI const other(1);
  ::testing::internal::CaptureStderr();
  // The left operand's degree comes first in the message, hence 2 != 1. The text goes to stderr
  // besides the exception, and reading the capture ends it, so the second operation needs a
  // capture of its own.
  EXPECT_THROW(target = other, zeph::api_exception);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "= degree not the same: 2 != 1\n");
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(target * other, zeph::api_exception);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "* degree not the same: 2 != 1\n");
}

// One function under test with its exact counterpart: f maps the series x + t to the series of the
// function, and coefficient(x, k) gives the factor of t^k in it, that is the k-th derivative
// divided by k!. The box has to lie where the function is smooth.
struct series_case {
  char const* name;
  interval box;
  std::function<diffI(diffI const&)> f;
  std::function<mpfr_real(mpfr_real const&, int)> coefficient;  // k-th coefficient at x
};

// f(x + t) at degree 4 over a small box: every coefficient encloses the exact
// Taylor coefficient at every sampled x of the box.
TEST(DiffI, SeriesEncloseExactTaylorCoefficients) {
  std::vector<series_case> const cases = {
      {"exp", interval(0.4, 0.5), [](diffI const& a) { return exp(a); },
       [](mpfr_real const& x, int k) { return exp(x) / factorial(k); }},
      {"log", interval(1.5, 1.6), [](diffI const& a) { return log(a); },
       [](mpfr_real const& x, int k) {
         // The constant term stands apart because the general term divides by k. For k = 2 it is
         // sign(3) / (2 * x^2) = -1 / (2 * x^2).
         return k == 0 ? log(x) : sign(k + 1) / (num(k) * pow(x, num(k)));
       }},
      {"reciprocal", interval(1.5, 1.6), [](diffI const& a) { return 2.0 / a; },
       [](mpfr_real const& x, int k) { return num(2) * sign(k) / pow(x, num(k + 1)); }},
      {"sqrt", interval(2.0, 2.1), [](diffI const& a) { return sqrt(a); },
       [](mpfr_real const& x, int k) { return binomial(0.5, k) * pow(x, num(0.5 - k)); }},
      {"square", interval(-0.3, 0.2), [](diffI const& a) { return square(a); },
       [](mpfr_real const& x, int k) { return binomial(2, k) * (k <= 2 ? pow(x, num(2 - k)) : num(0)); }},
      {"power_3_across_zero", interval(-0.2, 0.3), [](diffI const& a) { return power(a, 3); },
       [](mpfr_real const& x, int k) { return binomial(3, k) * (k <= 3 ? pow(x, num(3 - k)) : num(0)); }},
      {"power_4", interval(1.1, 1.2), [](diffI const& a) { return power(a, 4); },
       [](mpfr_real const& x, int k) { return binomial(4, k) * pow(x, num(4 - k)); }},
      {"power_minus_3", interval(1.1, 1.2), [](diffI const& a) { return power(a, -3); },
       [](mpfr_real const& x, int k) { return binomial(-3, k) * pow(x, num(-3 - k)); }},
      // The extreme int exponents: lowering them for a derivative must not
      // overflow, and the largest must not take a multiplication per unit.
      {"power_lowest_int", interval(1.0, 1.0001),
       [](diffI const& a) { return power(a, std::numeric_limits<int>::min()); },
       [](mpfr_real const& x, int k) {
         // As a double the exponent is exact and m - k cannot overflow, whereas the lowest int
         // minus 4 would.
         double const m = std::numeric_limits<int>::min();
         return binomial(m, k) * pow(x, num(m - k));
       }},
      {"power_largest_int", interval(1.0, 1.0001),
       [](diffI const& a) { return power(a, std::numeric_limits<int>::max()); },
       [](mpfr_real const& x, int k) {
         // At the upper end of the box the exact value is roughly e^214700, far beyond the largest
         // double, so an enclosure there needs an infinite upper bound. The reference still fits
         // the exponent range of MPFR.
         double const m = std::numeric_limits<int>::max();
         return binomial(m, k) * pow(x, num(m - k));
       }},
      {"sin", interval(0.7, 0.8),
       [](diffI const& a) {
         // sin_cos fills both series in one call, so both are built at the degree of a though one
         // is returned. The reference uses that a derivative of sine shifts its argument by pi /
         // 2: k = 1 gives sin(x + pi / 2) = cos(x).
         diffI s(a.deg()), c(a.deg());
         sin_cos(a, s, c);
         return s;
       },
       [](mpfr_real const& x, int k) { return sin(x + num(k) * zeph::test::pi() / num(2)) / factorial(k); }},
      {"cos", interval(0.7, 0.8),
       [](diffI const& a) {
         diffI s(a.deg()), c(a.deg());
         sin_cos(a, s, c);
         return c;
       },
       [](mpfr_real const& x, int k) { return cos(x + num(k) * zeph::test::pi() / num(2)) / factorial(k); }},
      {"atan2_over_one", interval(0.3, 0.4), [](diffI const& a) { return atan2(a, diffI(1.0, 4)); },
       [](mpfr_real const& y, int k) {
         // Coefficients of atan(y + t), from the derivative 1 / (1 + y^2).
         mpfr_real const w = num(1) + y * y;
         // The denominators hold w^k, and at y = 0 the coefficients are 0, 1, 0, -1/3, 0, the
         // known arctangent series. The default branch is k = 4, the highest the loop below asks
         // for; a higher degree would need branches of its own.
         switch (k) {
           case 0: return atan(y);
           case 1: return num(1) / w;
           case 2: return num(-1) * y / (w * w);
           case 3: return (num(3) * y * y - num(1)) / (num(3) * w * w * w);
           default: return num(4) * y * (num(1) - y * y) / (num(4) * w * w * w * w);
         }
       }},
  };
  // The fixed seed makes a failing sample point repeatable.
  std::mt19937_64 rng(3);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The argument is x + t: coefficient 0 is the box, coefficient 1 is exactly 1 and the higher
    // ones stay zero. Any other slope would scale the k-th result by its k-th power and the
    // references would no longer match.
    diffI a(4);
    a[0] = c.box;
    a[1] = interval(1.0);
    diffI const r = c.f(a);
    for (double x : zeph::test::sample_points(c.box, 8, rng))
      for (int k = 0; k <= 4; ++k) EXPECT_TRUE(encloses(r[k], c.coefficient(num(x), k))) << "k = " << k;
  }
}

// atan2 is the angle of (b, a) in every quadrant, and its derivative along
// the direction has no pole where b vanishes.
TEST(DiffI, Atan2IsCorrectInEveryQuadrant) {
  // The signs of y and x reach the four quadrants, and x = 0 adds both halves of the vertical
  // axis, where a derivative taken through y / x would divide by zero.
  for (double y : {0.6, -0.6})
    for (double x : {0.8, -0.8, 0.0}) {
      diffI a(1), b(1);
      a[0] = interval(y);
      a[1] = interval(0.3);
      b[0] = interval(x);
      b[1] = interval(-1.1);
      diffI const r = atan2(a, b);
      // num(0.3) and interval(0.3) start from the same double, so the decimal's rounding does not
      // part the reference from the input. For y = 0.6 and x = 0.8 the slope is (0.24 + 0.66) / 1
      // = 0.9.
      mpfr_real const X = num(x), Y = num(y);
      EXPECT_TRUE(encloses(r[0], atan2(Y, X))) << x << ", " << y;
      EXPECT_TRUE(encloses(r[1], (X * num(0.3) - Y * num(-1.1)) / (X * X + Y * Y))) << x << ", " << y;
    }
}

// Identities over a number with general coefficients.
TEST(DiffI, InverseOperationsComposeToTheIdentity) {
  // The leading coefficient has to be positive for log and sqrt and nonzero for the reciprocal;
  // the others are free, and mixed signs exercise the cross terms.
  diffI a(3);
  a[0] = interval(1.7);
  a[1] = interval(-0.4);
  a[2] = interval(0.25);
  a[3] = interval(1.3);
  diffI const one = a * (1.0 / a);
  diffI const back = exp(log(a));
  diffI const root = square(sqrt(a));
  for (int k = 0; k <= 3; ++k) {
    EXPECT_TRUE(one[k].contains(k == 0 ? 1.0 : 0.0)) << k;
    // The inputs are point intervals, so lo is the whole coefficient. The round trip widens the
    // result, hence containment and not equality.
    EXPECT_TRUE(back[k].contains(a[k].lo)) << k;
    EXPECT_TRUE(root[k].contains(a[k].lo)) << k;
  }
}

}  // namespace
