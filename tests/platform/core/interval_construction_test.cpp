// Construction rule, normal form and the set operations of the interval type.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/core/interval.hpp"

using zeph::interval;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

// Same bounds, or both empty.
::testing::AssertionResult same(interval const& got, interval const& want)
{
    // Emptiness is asked of is_empty() before any bound is read, so two empty intervals match
    // whatever their bounds hold.
    if (got.is_empty() && want.is_empty()) return ::testing::AssertionSuccess();
    // Bounds are compared exactly, without a tolerance. A NaN bound equals nothing, and 0.0 and
    // -0.0 count as the same bound.
    if (got.lo == want.lo && got.hi == want.hi && !got.is_empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got [" << got.lo << ", " << got.hi << "], want [" << want.lo << ", "
                                         << want.hi << "]";
}

// Writes the fields directly and so bypasses the two-bound constructor. Expected values built this
// way do not depend on the rule under test: bounds(-inf, -DBL_MAX) stays correct even if
// interval(-inf, -inf) is broken.
interval bounds(double lo, double hi)
{
    interval r;
    r.lo = lo;
    r.hi = hi;
    return r;
}

}  // namespace

TEST(IntervalConstruction, FollowsTheNormalisationRule)
{
    // Reversed or NaN bounds give the empty interval. A point at infinity is widened to the
    // nearest finite double, so (inf, inf) becomes [DBL_MAX, inf] and every non-empty result holds
    // a finite number.
    struct Case {
        double lo, hi;
        interval want;
    } const cases[] = {
        {2, 2, bounds(2, 2)},
        {1, 0, interval::empty()},
        {qnan, 1, interval::empty()},
        {1, qnan, interval::empty()},
        {-inf, -inf, bounds(-inf, -DBL_MAX)},
        {inf, inf, bounds(DBL_MAX, inf)},
        {-inf, inf, bounds(-inf, inf)},
        {-inf, 5, bounds(-inf, 5)},
        {5, inf, bounds(5, inf)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.lo << ", " << c.hi << ")");
        EXPECT_TRUE(same(interval(c.lo, c.hi), c.want));
        // Conversion from the plain struct has to apply the same rule as the two-bound
        // constructor.
        EXPECT_TRUE(same(interval(zeph::interval_st{c.lo, c.hi}), c.want));
    }
    // The default value is the point zero, not the empty interval.
    EXPECT_TRUE(same(interval(), bounds(0, 0)));
    EXPECT_TRUE(same(interval(-inf), bounds(-inf, -DBL_MAX)));
    EXPECT_TRUE(same(interval(inf), bounds(DBL_MAX, inf)));
    EXPECT_TRUE(interval(qnan).is_empty());
}

TEST(IntervalConstruction, IntersectionKeepsNormalForm)
{
    // The result runs from the larger lower bound to the smaller upper bound. [0, 1] and [2, 3]
    // would give 2 and 1, which is reversed and so empty, while [0, 1] and [1, 2] share the single
    // point 1.
    struct Case {
        interval a, b, want;
    } const cases[] = {
        {interval(0, 1), interval(2, 3), interval::empty()},
        {interval(0, 1), interval(1, 2), bounds(1, 1)},
        {interval(0, 4), interval(1, 2), bounds(1, 2)},
        {interval(0, 1), interval::empty(), interval::empty()},
        {interval::empty(), interval(0, 1), interval::empty()},
        {interval(-inf, 0), interval(-inf, -inf), bounds(-inf, -DBL_MAX)},
        {interval(0, inf), interval(inf, inf), bounds(DBL_MAX, inf)},
        {interval(-inf, inf), interval(-inf, 3), bounds(-inf, 3)},
    };
    for (auto const& c : cases) {
        // The operation changes its left operand in place, so it works on a copy of the const
        // case.
        interval r = c.a;
        EXPECT_EQ(&r.intersectwith(c.b), &r);
        EXPECT_TRUE(same(r, c.want)) << "[" << c.a.lo << ", " << c.a.hi << "] & [" << c.b.lo << ", " << c.b.hi << "]";
    }
}

TEST(IntervalConstruction, HullTakesTheOtherWhenEmpty)
{
    // An empty operand is neutral, and a gap between the operands is filled: [0, 1] and [3, 4]
    // give [0, 4]. The two infinite points are [-inf, -DBL_MAX] and [DBL_MAX, inf], so their hull
    // is the whole line.
    struct Case {
        interval a, b, want;
    } const cases[] = {
        {interval::empty(), interval(1, 2), bounds(1, 2)},
        {interval(1, 2), interval::empty(), bounds(1, 2)},
        {interval(0, 1), interval(3, 4), bounds(0, 4)},
        {interval::empty(), interval::empty(), interval::empty()},
        {interval(-inf), interval(inf), bounds(-inf, inf)},
    };
    for (auto const& c : cases) {
        interval r = c.a;
        EXPECT_EQ(&r.hullwith(c.b), &r);
        EXPECT_TRUE(same(r, c.want));
    }
}

TEST(IntervalConstruction, NegationMirrorsAndRenormalises)
{
    EXPECT_TRUE((-interval::empty()).is_empty());
    // Negation swaps the bounds as well as their signs: -2 becomes the upper bound 2, and 3
    // becomes the lower bound -3.
    EXPECT_TRUE(same(-interval(-2, 3), bounds(-3, 2)));
    EXPECT_TRUE(same(-interval(1, inf), bounds(-inf, -1)));
    EXPECT_TRUE(same(-interval(inf), bounds(-inf, -DBL_MAX)));
    EXPECT_TRUE(same(-interval(-inf), bounds(DBL_MAX, inf)));
}

TEST(IntervalConstruction, NotEqualComparesWithThePointInterval)
{
    // The double is treated as interval(d), so this is not a membership test: [2, 3] differs from
    // 2 although it contains 2. NaN becomes the empty interval and therefore equals it, and -inf
    // equals [-inf, -DBL_MAX] but not [-inf, 2].
    struct Case {
        interval x;
        double d;
        bool want;
    } const cases[] = {
        {interval(2, 2), 2, false},  {interval(2, 3), 2, true},      {interval::empty(), qnan, false},
        {interval::empty(), 2, true}, {interval(-inf), -inf, false}, {interval(inf), inf, false},
        {interval(2, 2), qnan, true},  {interval(-inf, 2), -inf, true},
    };
    for (auto const& c : cases) EXPECT_EQ(c.x != c.d, c.want) << "[" << c.x.lo << ", " << c.x.hi << "] != " << c.d;
}

TEST(IntervalConstruction, AccessorsAndContainment)
{
    interval x(-1, 2);
    EXPECT_EQ(x.inf(), -1);
    EXPECT_EQ(x.sup(), 2);
    // Both bounds belong to the interval.
    EXPECT_TRUE(x.contains(-1) && x.contains(2) && x.contains(0));
    EXPECT_FALSE(x.contains(2.5) || x.contains(qnan));
    EXPECT_FALSE(interval::empty().contains(0));
    // An infinite bound counts as a member too, unlike in the usual reading of intervals as sets
    // of real numbers.
    EXPECT_TRUE(interval(inf).contains(inf));
    EXPECT_TRUE(interval(-inf, inf).contains(-inf));
}

TEST(IntervalMeasures, WidthIsAnUpperBoundOfTheLength)
{
    EXPECT_EQ(interval(1, 3).width(), 2);
    EXPECT_EQ(interval(1, 3).diam(), 2);
    // 1 - (-2^-60) is not a double: the width must round up.
    EXPECT_GT(interval(-0x1p-60, 1).width(), 1.0);
    // The true length, twice DBL_MAX, overflows, and infinity is the only double that still bounds
    // it from above.
    EXPECT_EQ(interval(-DBL_MAX, DBL_MAX).width(), inf);
    EXPECT_EQ(interval(0, inf).width(), inf);
    EXPECT_TRUE(std::isnan(interval::empty().width()));
}

TEST(IntervalMeasures, MidIsAFinitePointInside)
{
    // These bounds defeat the simple formulas: lo + hi overflows for [DBL_MAX / 2, DBL_MAX] and is
    // NaN for the whole line, hi - lo overflows for [-DBL_MAX, DBL_MAX], and halving a subnormal
    // bound can be inexact.
    interval const cases[] = {
        interval(1, 3),         interval(-inf, inf),       interval(-inf, -5),
        interval(7, inf),       interval(-DBL_MAX, DBL_MAX), interval(DBL_MAX / 2, DBL_MAX),
        interval(-DBL_MAX, -DBL_MAX / 3), interval(inf),  interval(-inf),
        interval(std::numeric_limits<double>::denorm_min(), 3 * std::numeric_limits<double>::denorm_min()),
    };
    for (auto const& x : cases) {
        double m = x.mid();
        // For interval(inf), which is [DBL_MAX, inf], the only value that passes is DBL_MAX
        // itself.
        EXPECT_TRUE(std::isfinite(m) && x.contains(m)) << "[" << x.lo << ", " << x.hi << "] -> " << m;
    }
    EXPECT_EQ(interval(1, 3).mid(), 2);
    EXPECT_EQ(interval(-inf, inf).mid(), 0);
    EXPECT_TRUE(std::isnan(interval::empty().mid()));
}
