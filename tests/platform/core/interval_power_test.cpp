// Integer and real powers against MPFR, with the sign and zero cases.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "platform/core/interval.hpp"
#include "tests/support/mpfr_real.hpp"

using zeph::interval;
using zeph::test::bounds_text;
using zeph::test::mpfr_real;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(IntervalPower, IntegerPowerEnclosesSampledPoints)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> bound(-4.0, 4.0);
    // The range covers odd and even exponents of both signs as well as zero, which follow
    // different rules.
    for (int n = -7; n <= 7; ++n) {
        for (int i = 0; i < 200; ++i) {
            double a = bound(rng), b = bound(rng);
            // Every fourth interval comes from the shared generator and the rest stay within [-4,
            // 4]. The bounds are sorted because a reversed pair would construct the empty
            // interval.
            interval x = i % 4 == 0 ? zeph::test::random_interval(rng) : interval(std::min(a, b), std::max(a, b));
            interval r = zeph::power(x, n);
            for (double t : zeph::test::sample_points(x, 6, rng)) {
                // Zero has no finite negative power, so there is no reference value to enclose.
                if (n < 0 && t == 0.0) continue;
                EXPECT_TRUE(zeph::test::encloses(r, zeph::test::pow(mpfr_real(t), mpfr_real(n))))
                    << bounds_text(x) << "^" << n << " at " << t;
            }
        }
    }
}

TEST(IntervalPower, IntegerPowerCases)
{
    // Even powers turn at zero, so [-2, 3] squared starts at 0 and not at 4, while odd powers map
    // the bounds in order. With a negative exponent a zero inside is a pole: [-1, 2]^-1 reaches
    // both infinities, but [-1, 2]^-2 only the positive one, starting from 1/4 at 2. 10^400
    // overflows to [DBL_MAX, inf].
    struct Case {
        interval x;
        int n;
        interval want;
    } const cases[] = {
        {interval(2), 3, interval(8)},
        {interval(-2), 3, interval(-8)},
        {interval(-2, 3), 2, interval(0, 9)},
        {interval(-2, 3), 3, interval(-8, 27)},
        {interval(-3, -2), 2, interval(4, 9)},
        {interval(-3, -2), 3, interval(-27, -8)},
        {interval(2, 4), -2, interval(0.0625, 0.25)},
        {interval(-4, -2), -1, interval(-0.5, -0.25)},
        {interval(-1, 2), -1, interval(-inf, inf)},
        {interval(-1, 2), -2, interval(0.25, inf)},
        {interval(0.0), 2, interval(0.0)},
        {interval(-inf, inf), 0, interval(1)},
        {interval(-inf, -1), 3, interval(-inf, -1)},
        {interval(10), 400, interval(DBL_MAX, inf)},
    };
    for (auto const& c : cases) {
        interval r = zeph::power(c.x, c.n);
        EXPECT_EQ(r.lo, c.want.lo) << bounds_text(c.x) << "^" << c.n << " = " << bounds_text(r);
        EXPECT_EQ(r.hi, c.want.hi) << bounds_text(c.x) << "^" << c.n << " = " << bounds_text(r);
    }
    // Exponent zero gives 1 even for the whole line, but an empty base stays empty.
    EXPECT_TRUE(zeph::power(interval::empty(), 0).is_empty());
    // INT_MIN has no positive counterpart in int, so the exponent cannot simply be negated. The
    // true result is positive but below every positive double, hence a zero lower bound and a
    // positive upper one.
    interval r = zeph::power(interval(2), INT_MIN);
    EXPECT_TRUE(r.lo == 0.0 && r.hi > 0.0) << bounds_text(r);
}

TEST(IntervalPower, RealPowerEnclosesSampledPoints)
{
    std::mt19937_64 rng(6);
    // Bases start at zero because the real power is taken over non-negative bases only.
    std::uniform_real_distribution<double> base(0.0, 10.0), exponent(-4.0, 4.0);
    for (int i = 0; i < 500; ++i) {
        double a = base(rng), b = base(rng), c = exponent(rng), d = exponent(rng);
        interval x(std::min(a, b), std::max(a, b)), y(std::min(c, d), std::max(c, d));
        interval r = zeph::pow(x, y);
        for (double s : zeph::test::sample_points(x, 3, rng)) {
            for (double t : zeph::test::sample_points(y, 3, rng)) {
                // Zero to a zero or negative exponent is left out of the sampling.
                if (s == 0.0 && t <= 0.0) continue;
                EXPECT_TRUE(zeph::test::encloses(r, zeph::test::pow(mpfr_real(s), mpfr_real(t))))
                    << bounds_text(x) << "^" << bounds_text(y) << " at " << s << ", " << t;
            }
        }
    }
}

TEST(IntervalPower, RealPowerDomain)
{
    // A zero base gives 0 for positive exponents, and an exponent range that reaches below zero
    // extends the result to infinity. For [-1, 0] only the base 0 takes part, so the square is 0
    // and not [0, 1].
    struct Case {
        interval got, want;
    } const cases[] = {
        {zeph::pow(interval(0.0), interval(0.5, 2)), interval(0.0)},
        {zeph::pow(interval(0.0), interval(-1, 2)), interval(0, inf)},
        {zeph::pow(interval(-1, 0), interval(2)), interval(0.0)},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.got.lo, c.want.lo) << bounds_text(c.got);
        EXPECT_EQ(c.got.hi, c.want.hi) << bounds_text(c.got);
    }
    // A negative base gives empty even for a whole exponent, unlike power(), which squares [-3,
    // -2] to [4, 9].
    EXPECT_TRUE(zeph::pow(interval(-2, -1), interval(2)).is_empty());
    EXPECT_TRUE(zeph::pow(interval(2), interval::empty()).is_empty());
    // Negative bases are left out: sqrt-like exponents see only [0, 4].
    interval r = zeph::pow(interval(-1, 4), interval(0.5));
    // The exact range is [0, 2]. The upper bound may exceed 2 by rounding, but only slightly.
    EXPECT_TRUE(r.lo == 0.0 && r.contains(2.0) && r.hi < 2.0001) << bounds_text(r);
}
