// Split points and in-place powers of intervals, and the decimal texts of numbers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/core/decimal_text.hpp"
#include "platform/core/interval.hpp"

using zeph::interval;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
}

TEST(IntervalSplitPoint, FiniteAndStrictlyInsideEveryProperInterval)
{
    double const tiny = std::nextafter(1.0, 2.0);
    // The bounds are picked where a plain average fails: lo + hi overflows for (DBL_MAX / 2,
    // DBL_MAX), the width overflows for (-DBL_MAX, DBL_MAX), and an infinite bound gives an
    // infinite or NaN middle. The third case runs from 1 to the second double above it, so tiny is
    // the single answer strictly inside.
    interval const proper[] = {
        interval(0, 1),         interval(-3, -2),          interval(1, std::nextafter(tiny, 2.0)),
        interval(-DBL_MAX, DBL_MAX), interval(DBL_MAX / 2, DBL_MAX), interval(0, inf),
        interval(5, inf),       interval(-7, inf),         interval(1e300, inf),
        interval(-inf, 0),      interval(-inf, -1e300),    interval(-inf, 4),
        interval(-inf, inf),    interval(-5e-324, 5e-324),
    };
    for (interval const& x : proper) {
        double m = x.safeguarded_mid();
        EXPECT_TRUE(std::isfinite(m)) << x.lo << " " << x.hi;
        EXPECT_LT(x.lo, m) << x.lo << " " << x.hi;
        EXPECT_LT(m, x.hi) << x.lo << " " << x.hi;
    }
}

TEST(IntervalSplitPoint, DegenerateIntervalsGiveABound)
{
    EXPECT_EQ(interval(2.5).safeguarded_mid(), 2.5);
    // Neighbouring doubles hold nothing between them.
    EXPECT_EQ(interval(1.0, std::nextafter(1.0, 2.0)).safeguarded_mid(), 1.0);
    EXPECT_EQ(interval(0.0, 5e-324).safeguarded_mid(), 0.0);
    // The result must stay finite even here, so it is the largest double and not a member of the
    // interval.
    EXPECT_EQ(interval(inf).safeguarded_mid(), DBL_MAX);  // the point +infinity
    EXPECT_TRUE(std::isnan(interval::empty().safeguarded_mid()));
}

TEST(IntervalSplitPoint, InPlacePowerMatchesPower)
{
    for (int n : {-3, -2, 0, 1, 2, 3, 6}) {
        for (interval const& x : {interval(-2, 3), interval(0.5, 4), interval(-inf, -1)}) {
            // ipow overwrites its object, so each power starts from a fresh copy of x.
            interval y = x;
            interval const want = zeph::power(x, n);
            // Equal addresses show that ipow returns the object itself, which lets calls be
            // chained.
            EXPECT_EQ(&y.ipow(n), &y);
            EXPECT_EQ(y.lo, want.lo) << n;
            EXPECT_EQ(y.hi, want.hi) << n;
        }
    }
    interval e = interval::empty();
    EXPECT_TRUE(e.ipow(2).is_empty());
}

TEST(DecimalText, NumbersReadBackExactly)
{
    EXPECT_EQ(zeph::i2a(-42), "-42");
    EXPECT_EQ(zeph::i2a(0), "0");
    EXPECT_EQ(zeph::e2D(0.5), "0.5");
    EXPECT_EQ(zeph::e2D(-3.0), "-3");
    EXPECT_EQ(zeph::e2D(0.1), "0.1");
    // One third has no short decimal text, so the check reads the text back and demands the
    // identical double.
    EXPECT_EQ(std::stod(zeph::e2D(1.0 / 3.0)), 1.0 / 3.0);
    EXPECT_EQ(zeph::e2D(inf), "inf");
}
