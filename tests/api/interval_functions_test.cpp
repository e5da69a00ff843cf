// atan2 over boxes in every quadrant and across the axes, gauss, ipow, and
// the vector printers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "api/interval_functions.hpp"
#include "tests/support/mpfr_real.hpp"

using zeph::interval;
using zeph::test::bounds_text;
using zeph::test::mpfr_real;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace

// The oracle is pointwise: sampled angles from each box, computed with mpfr_real, must lie in the
// interval that atan2 returns for the whole box.
TEST(IntervalAtan2, EnclosesTheAngleOverBoxesInEveryQuadrant)
{
    // The fixed seed repeats the same engine sequence on each run, so a failing box can be met
    // again.
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> bound(-3.0, 3.0);
    // Pairs are in argument order, y before x. The third box touches the negative x axis from
    // below, where the angle jumps between -pi and pi.
    std::vector<std::pair<interval, interval>> boxes = {
        {interval(-1), interval(-1)},      {interval(0.0), interval(-1)},   {interval(-1, 0), interval(-2, -1)},
        {interval(0, 1), interval(-1, 1)}, {interval(-1, 0), interval(-1, 1)}, {interval(-1, 1), interval(0, 1)},
        {interval(1, inf), interval(-inf, -1)}, {interval(-inf, -1), interval(-1, 1)},
    };
    for (int i = 0; i < 600; ++i) {
        double a = bound(rng), b = bound(rng), c = bound(rng), d = bound(rng);
        // The two draws come in either order while an interval needs its lower end first: 2 and -1
        // give [-1, 2].
        boxes.push_back({interval(std::min(a, b), std::max(a, b)), interval(std::min(c, d), std::max(c, d))});
    }
    for (auto const& [y, x] : boxes) {
        interval r = zeph::atan2(y, x);
        // The double nearest pi lies just below pi, so a sound upper end needs the next double,
        // which is this literal.
        EXPECT_TRUE(r.lo >= -3.1415926535897936 && r.hi <= 3.1415926535897936) << bounds_text(r);
        for (double s : zeph::test::sample_points(y, 3, rng)) {
            for (double t : zeph::test::sample_points(x, 3, rng)) {
                // The origin has no angle to enclose. The comparison also skips negative zeros.
                if (s == 0.0 && t == 0.0) continue;
                EXPECT_TRUE(zeph::test::encloses(r, zeph::test::atan2(mpfr_real(s), mpfr_real(t))))
                    << "atan2(" << bounds_text(y) << ", " << bounds_text(x) << ") at " << s << ", " << t;
            }
        }
    }
}

TEST(IntervalAtan2, QuadrantCases)
{
    double const pi = 3.141592653589793;
    // For the first three cases `misses` is the angle of the opposite quadrant. At (1, 1) and (-1,
    // -1) the ratio y/x is 1 both times, so only the signs tell pi/4 from -3pi/4.
    struct Case {
        interval y, x;
        double contains, misses;
    } const cases[] = {
        {interval(1), interval(1), pi / 4, -3 * pi / 4},
        {interval(-1), interval(-1), -3 * pi / 4, pi / 4},
        {interval(1), interval(-1), 3 * pi / 4, -pi / 4},
        {interval(0.0), interval(-1), 3.1415926535897931, 0},
        {interval(1), interval(0.0), pi / 2, 0},
    };
    for (auto const& c : cases) {
        interval r = zeph::atan2(c.y, c.x);
        EXPECT_TRUE(r.contains(c.contains) && !r.contains(c.misses)) << bounds_text(c.y) << bounds_text(c.x) << " -> " << bounds_text(r);
        // Point boxes must stay tight: 4e-15 is about nine steps between doubles near pi.
        EXPECT_LT(r.hi - r.lo, 4e-15) << bounds_text(r);
    }
    // This box lies on both sides of the negative x axis, so a single interval has to reach from
    // near -pi to near pi.
    interval across_cut = zeph::atan2(interval(-1, 1), interval(-2, 0));
    EXPECT_TRUE(across_cut.contains(-3.1415926) && across_cut.contains(3.1415926));
    EXPECT_TRUE(zeph::atan2(interval::empty(), interval(1)).is_empty());
}

TEST(IntervalGauss, EnclosesExpOfMinusTheSquare)
{
    // The peak at 0 is inside the box, giving exactly 1, and the minimum comes from the end
    // farther from zero: exp(-4) at 2, not exp(-1) at -1.
    interval g = zeph::gauss(interval(-1, 2));
    EXPECT_EQ(g.hi, 1.0);
    EXPECT_TRUE(zeph::test::encloses(g, zeph::test::exp(mpfr_real(-4.0))));
    EXPECT_LT(g.lo, std::exp(-4.0) * (1 + 1e-15));
    // The function tends to 0 without reaching it, so 0 is the greatest lower bound.
    interval tail = zeph::gauss(interval(1, inf));
    EXPECT_EQ(tail.lo, 0.0);
    EXPECT_TRUE(zeph::gauss(interval::empty()).is_empty());
    // An odd power is increasing, so the ends map to the ends: -2 to -8 and 3 to 27.
    interval p = zeph::ipow(interval(-2, 3), 3);
    EXPECT_TRUE(p.lo == -8 && p.hi == 27);
}

TEST(IntervalPrinters, VectorsAreCommaSeparated)
{
    std::ostringstream doubles, empty, intervals;
    doubles << std::vector<double>{1, 2.5};
    empty << std::vector<double>{};
    // The precision is set on the class, not on the stream; without putting the returned value
    // back, later tests in this process would print with 8.
    int saved = interval::precision(8);
    intervals << std::vector<interval>{interval(1, 2), interval::empty()};
    interval::precision(saved);
    EXPECT_EQ(doubles.str(), "1,2.5");
    EXPECT_EQ(empty.str(), "");
    EXPECT_EQ(intervals.str(), "[1, 2],[empty]");
    EXPECT_EQ(zeph::convert_to_str<int>(-60), "-60");
}
