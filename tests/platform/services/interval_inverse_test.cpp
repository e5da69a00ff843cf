// The inverses a propagation projects through: n-th roots and the preimage
// of a power must hold every real root of the range (checked against MPFR
// roots of its ends), and square roots are the tightest doubles that do.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/services/interval_inverse.hpp"
#include "tests/support/mpfr_real.hpp"

namespace {

using zeph::interval;
using zeph::test::mpfr_real;

mpfr_real root(double v, int n) {
  mpfr_real r;
  mpfr_rootn_ui(r.get(), mpfr_real(v).get(), static_cast<unsigned long>(n), MPFR_RNDN);
  return r;
}

// Ends of ranges spread over the magnitudes, squares of doubles and their
// neighbours among them (where rounding decides), and the subnormals.
std::vector<double> ends(std::mt19937_64& rng) {
  std::vector<double> v = {0.0, 4.9e-324, 1e-310, 0x1p-900, std::nextafter(0x1p-900, 0.0), 1e-300, 0.25, 1.0, 2.0,
                           3.0, 1e300, 1.7976931348623157e308};
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-1000, 1000);
  for (int i = 0; i < 400; ++i) {
    const double x = std::ldexp(mantissa(rng), exponent(rng));
    v.push_back(x);
    const double s = x * x;
    if (std::isfinite(s) && s > 0.0) v.insert(v.end(), {s, std::nextafter(s, 0.0), std::nextafter(s, INFINITY)});
  }
  return v;
}

TEST(IntervalInverse, RootsHoldTheRealRootsOfBothEnds) {
  std::mt19937_64 rng(3);
  const std::vector<double> points = ends(rng);
  for (int n : {2, 3, 4, 5}) {
    for (double a : points) {
      const interval r = zeph::nth_root(interval(a, a), n);
      EXPECT_TRUE(zeph::test::encloses(r, root(a, n))) << "n = " << n << ", a = " << a;
      if (n == 2 && a >= 0x1p-900) {
        // Tightest above the subnormal squares: the next doubles inward lie
        // beyond the root.
        EXPECT_TRUE(mpfr_cmp_d(root(a, 2).get(), std::nextafter(r.inf(), INFINITY)) < 0) << a;
        EXPECT_TRUE(mpfr_cmp_d(root(a, 2).get(), std::nextafter(r.sup(), 0.0)) > 0) << a;
      }
    }
  }
}

TEST(IntervalInverse, PowerPreimagesHoldEverySignedRoot) {
  std::mt19937_64 rng(9);
  const std::vector<double> points = ends(rng);
  std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
  for (int n : {2, 3, 4}) {
    for (int i = 0; i < 500; ++i) {
      double lo = points[pick(rng)], hi = points[pick(rng)];
      if (lo > hi) std::swap(lo, hi);
      const interval v(n % 2 == 1 && i % 2 == 0 ? -hi : lo, hi);
      const interval u = zeph::power_preimage(interval(-INFINITY, INFINITY), v, n);
      for (double t : {v.inf(), v.sup()}) {
        const mpfr_real r = root(std::fabs(t), n);
        const mpfr_real signed_root = t < 0.0 ? mpfr_real(0.0) - r : r;
        EXPECT_TRUE(zeph::test::encloses(u, signed_root)) << "n = " << n << ", t = " << t;
        if (n % 2 == 0 && t >= 0.0) {
          EXPECT_TRUE(zeph::test::encloses(u, mpfr_real(0.0) - r)) << "n = " << n << ", t = " << t;
        }
      }
    }
  }
}

}  // namespace
