// Elementary functions against MPFR: the result contains the function's value
// at the bounds, at random interior points and next to the extrema; domain
// rules; exact points; and no gross overestimation of point arguments.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "platform/core/interval.hpp"
#include "tests/support/mpfr_real.hpp"

using zeph::interval;
using zeph::test::bounds_text;
using zeph::test::mpfr_real;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// The nearest double to pi/2, slightly below the true value. The tangent is therefore still finite
// and positive here, and the pole lies between this double and the next one.
constexpr double half_pi = 1.5707963267948966;

// Pairs an interval function with its MPFR reference, so that one checking routine can serve every
// row of the table below.
struct function {
    char const* name;
    interval (*on_interval)(interval const&);
    mpfr_real (*exact)(mpfr_real const&);
    double domain_lo;  // sampled points stay inside [domain_lo, domain_hi]
    double domain_hi;
    // Doubles next to the points where the function turns, within [lo, hi].
    std::function<std::vector<double>(double lo, double hi)> turning_points;
};

std::vector<double> zero_if_inside(double lo, double hi)
{
    if (lo <= 0.0 && 0.0 <= hi) return {0.0};
    return {};
}

std::vector<double> none(double, double) { return {}; }

// The doubles on both sides of every multiple of pi/2 in [lo, hi].
std::vector<double> near_half_pi_multiples(double lo, double hi)
{
    std::vector<double> points;
    // Written as a negated condition so that NaN bounds are rejected along with infinite ones. The
    // width limit keeps the list short: 20 / (pi/2) is about 12.7, so roughly a dozen multiples
    // remain.
    if (!(std::fabs(lo) < 1e6 && std::fabs(hi) < 1e6 && hi - lo < 20.0)) return points;
    // One extra multiple is tried at each end, because the division rounds and a neighbour of an
    // outside multiple may still lie inside. For [0.1, 2] k runs over 0, 1 and 2, and the range
    // test below keeps only the doubles around 1.57.
    for (double k = std::ceil(lo / half_pi) - 1; k <= std::floor(hi / half_pi) + 1; ++k) {
        double p = k * half_pi;
        // Both half_pi and the product are rounded, so the true turning point can lie on either
        // side of p.
        for (double q : {std::nextafter(p, -inf), p, std::nextafter(p, inf)}) {
            if (lo <= q && q <= hi) points.push_back(q);
        }
    }
    return points;
}

// These wrappers give each library function the exact signature that the on_interval pointer
// needs.
interval sqr_of(interval const& x) { return zeph::sqr(x); }
interval abs_of(interval const& x) { return zeph::abs(x); }
interval sqrt_of(interval const& x) { return zeph::sqrt(x); }
interval exp_of(interval const& x) { return zeph::exp(x); }
interval log_of(interval const& x) { return zeph::log(x); }
interval sin_of(interval const& x) { return zeph::sin(x); }
interval cos_of(interval const& x) { return zeph::cos(x); }
interval sinh_of(interval const& x) { return zeph::sinh(x); }
interval cosh_of(interval const& x) { return zeph::cosh(x); }
interval atan_of(interval const& x) { return zeph::atan(x); }
interval tan_of(interval const& x) { return zeph::tan(x); }
interval asin_of(interval const& x) { return zeph::asin(x); }
interval acos_of(interval const& x) { return zeph::acos(x); }

// The domain ends of asin and acos are added explicitly, because an interval such as [0.99, 3]
// reaches past 1 and random sampling would hardly hit that end exactly.
std::vector<double> unit_ends(double lo, double hi)
{
    std::vector<double> points;
    for (double q : {-1.0, 1.0, 0.0})
        if (lo <= q && q <= hi) points.push_back(q);
    return points;
}
mpfr_real exact_sqr(mpfr_real const& x) { return x * x; }
mpfr_real exact_abs(mpfr_real const& x) { return mpfr_sgn(x.get()) < 0 ? mpfr_real(0.0) - x : x; }

// The tests below loop over this table, so a new row is covered by the enclosure, empty-argument
// and narrowness tests at once. The domain limits must match the exact function: log starts at 0
// because its value there, -inf, is a valid reference. The tangent has poles rather than extrema
// at odd multiples of pi/2, yet it needs the same sample points.
std::vector<function> const functions = {
    {"sqr", sqr_of, exact_sqr, -inf, inf, zero_if_inside},
    {"abs", abs_of, exact_abs, -inf, inf, zero_if_inside},
    {"sqrt", sqrt_of, zeph::test::sqrt, 0.0, inf, none},
    {"exp", exp_of, zeph::test::exp, -inf, inf, none},
    {"log", log_of, zeph::test::log, 0.0, inf, none},
    {"sin", sin_of, zeph::test::sin, -inf, inf, near_half_pi_multiples},
    {"cos", cos_of, zeph::test::cos, -inf, inf, near_half_pi_multiples},
    {"sinh", sinh_of, zeph::test::sinh, -inf, inf, none},
    {"cosh", cosh_of, zeph::test::cosh, -inf, inf, zero_if_inside},
    {"atan", atan_of, zeph::test::atan, -inf, inf, none},
    {"tan", tan_of, zeph::test::tan, -inf, inf, near_half_pi_multiples},
    {"asin", asin_of, zeph::test::asin, -1.0, 1.0, unit_ends},
    {"acos", acos_of, zeph::test::acos, -1.0, 1.0, unit_ends},
};

void check_encloses(function const& f, interval const& x, std::mt19937_64& rng)
{
    interval r = f.on_interval(x);
    // A result must be empty or ordered, and must not be a bare point at infinity. A failure here
    // returns from this helper only, so the caller goes on with the next interval.
    ASSERT_TRUE(r.is_empty() || (r.lo <= r.hi && r.hi != -inf && r.lo != inf)) << f.name << bounds_text(x) << " = " << bounds_text(r);
    std::vector<double> points = zeph::test::sample_points(x, 8, rng);
    for (double t : f.turning_points(x.lo, x.hi)) points.push_back(t);
    for (double t : points) {
        // Points outside the domain have no real value to enclose. For sqrt over [-1, 4] only the
        // samples from 0 upwards are checked.
        if (t < f.domain_lo || t > f.domain_hi) continue;
        EXPECT_TRUE(zeph::test::encloses(r, f.exact(mpfr_real(t)))) << f.name << bounds_text(x) << " at " << t;
    }
}

std::vector<interval> test_intervals(std::mt19937_64& rng)
{
    // Fixed edge cases: [700, 720] crosses the overflow of exp near 709.8 and [-750, -700] its
    // underflow near -745, 1e22 needs careful argument reduction in sin and cos, and the intervals
    // ending just below half_pi stop short of the tangent's pole.
    std::vector<interval> xs = {
        interval(0.0),       interval(-1, 1),         interval(-inf, inf),  interval(-inf, 0),
        interval(0, inf),    interval(inf),           interval(-inf),       interval(1e-320, 1e-300),
        interval(-DBL_MAX, DBL_MAX), interval(700, 720), interval(-750, -700), interval(1e22),
        interval(1e22, 1e22 + 1e7), interval(-half_pi, half_pi), interval(3 * half_pi),
        interval(0.5, 1),    interval(1),             interval(5e-324, 1e-310),
        interval(-1),        interval(-2, -1),        interval(0.99, 3),    interval(-0.5, 0.25),
        interval(1, 1.5),    interval(std::nextafter(half_pi, 0.0)), interval(0.1, std::nextafter(half_pi, 0.0)),
    };
    // Lengths up to 7 exceed 2 pi, about 6.28, so some of these intervals cover a full period of
    // sine and cosine.
    std::uniform_real_distribution<double> centre(-20.0, 20.0), length(0.0, 7.0);
    for (int i = 0; i < 200; ++i) {
        xs.push_back(zeph::test::random_interval(rng));
        double c = centre(rng);
        xs.push_back(interval(c, c + length(rng)));
        double k = std::round(centre(rng));  // tight around a multiple of pi/2
        // The interval holds just three doubles. For k = 0 it is the smallest subnormal on either
        // side of zero.
        xs.push_back(interval(std::nextafter(k * half_pi, -inf), std::nextafter(k * half_pi, inf)));
    }
    return xs;
}

}  // namespace

TEST(IntervalElementary, EnclosesValuesAtBoundsInteriorAndTurningPoints)
{
    // The fixed seed makes a failure repeatable. The same generator then draws the sample points,
    // so changing the order of intervals or functions changes which points are tested.
    std::mt19937_64 rng(3);
    std::vector<interval> xs = test_intervals(rng);
    for (auto const& f : functions) {
        for (auto const& x : xs) check_encloses(f, x, rng);
    }
}

TEST(IntervalElementary, EmptyArgumentGivesEmpty)
{
    for (auto const& f : functions) EXPECT_TRUE(f.on_interval(interval::empty()).is_empty()) << f.name;
    // The empty operand is on the left for imin and on the right for imax.
    EXPECT_TRUE(zeph::imin(interval::empty(), interval(1)).is_empty());
    EXPECT_TRUE(zeph::imax(interval(1), interval::empty()).is_empty());
}

TEST(IntervalElementary, KnownRangesDomainsAndExactPoints)
{
    // Bounds must match exactly here. Arguments partly outside a domain are clipped first, so acos
    // over [0.5, 7] is taken over [0.5, 1]. The cosh and acos rows wrap only the lower bound into
    // a point, because the upper bound is irrational and its rounding is not fixed.
    struct Case {
        char const* what;
        interval got, want;
    } const cases[] = {
        {"sqrt keeps its domain", zeph::sqrt(interval(-1, 4)), interval(0, 2)},
        {"sqrt of a point square", zeph::sqrt(interval(2.25)), interval(1.5)},
        {"log of [0, 1]", zeph::log(interval(0, 1)), interval(-inf, 0)},
        {"log of [-1, 0] is -inf", zeph::log(interval(-1, 0)), interval(-inf)},
        {"log of 1", zeph::log(interval(1)), interval(0.0)},
        {"exp of 0", zeph::exp(interval(0.0)), interval(1)},
        {"exp of [-inf, 0]", zeph::exp(interval(-inf, 0)), interval(0, 1)},
        {"exp of [0, inf]", zeph::exp(interval(0, inf)), interval(1, inf)},
        {"sin of 0", zeph::sin(interval(0.0)), interval(0.0)},
        {"cos of 0", zeph::cos(interval(0.0)), interval(1)},
        {"sin over a period", zeph::sin(interval(0, 7)), interval(-1, 1)},
        {"cos of unbounded", zeph::cos(interval(0, inf)), interval(-1, 1)},
        {"sinh of 0", zeph::sinh(interval(0.0)), interval(0.0)},
        {"cosh of [-1, 0]", interval(zeph::cosh(interval(-1, 0)).lo), interval(1)},
        {"atan of 0", zeph::atan(interval(0.0)), interval(0.0)},
        {"sqr of [-2, 3]", zeph::sqr(interval(-2, 3)), interval(0, 9)},
        {"sqr of [-3, -2]", zeph::sqr(interval(-3, -2)), interval(4, 9)},
        {"abs of [-3, 2]", zeph::abs(interval(-3, 2)), interval(0, 3)},
        {"abs of [-3, -2]", zeph::abs(interval(-3, -2)), interval(2, 3)},
        {"imin", zeph::imin(interval(1, 5), interval(2, 3)), interval(1, 3)},
        {"imax", zeph::imax(interval(1, 5), interval(2, 3)), interval(2, 5)},
        {"tan of 0", zeph::tan(interval(0.0)), interval(0.0)},
        {"tan across a pole", zeph::tan(interval(1, 2)), interval(-inf, inf)},
        {"tan of unbounded", zeph::tan(interval(0, inf)), interval(-inf, inf)},
        {"asin of 0", zeph::asin(interval(0.0)), interval(0.0)},
        {"acos of 1", zeph::acos(interval(1.0)), interval(0.0)},
        {"acos keeps its domain", interval(zeph::acos(interval(0.5, 7)).lo), interval(0.0)},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.got.lo, c.want.lo) << c.what << ": " << bounds_text(c.got);
        EXPECT_EQ(c.got.hi, c.want.hi) << c.what << ": " << bounds_text(c.got);
    }
    // An argument wholly outside the domain leaves nothing after clipping, so the result is empty.
    EXPECT_TRUE(zeph::sqrt(interval(-2, -1)).is_empty());
    EXPECT_TRUE(zeph::log(interval(-2, -1e-300)).is_empty());
    EXPECT_TRUE(zeph::asin(interval(1.5, 3)).is_empty());
    EXPECT_TRUE(zeph::acos(interval(-inf, -1.5)).is_empty());
    interval t = zeph::tan(interval(-1, 1));  // one branch: finite
    // tan(1) is about 1.5574, so the limit leaves little slack and rejects a result that falls
    // back to the whole line.
    EXPECT_TRUE(t.lo > -1.6 && t.hi < 1.6) << bounds_text(t);
    interval a = zeph::atan(interval(-inf, inf));
    // The literal is the smallest double above pi/2, so an outward-rounded bound may reach it but
    // go no further.
    EXPECT_TRUE(a.lo >= -1.5707963267948968 && a.hi <= 1.5707963267948968) << bounds_text(a);
}

TEST(IntervalElementary, PointArgumentsGiveNarrowEnclosures)
{
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> arg(0.01, 30.0);
    for (auto const& f : functions) {
        for (int i = 0; i < 500; ++i) {
            double x = arg(rng);
            // Only asin and acos have a finite upper limit. Their arguments are folded into [0,
            // 1), for example 12.7 to about 0.7.
            if (x > f.domain_hi) x = std::fmod(x, f.domain_hi);
            interval r = f.on_interval(interval(x));
            double centre = f.exact(mpfr_real(x)).rounded(MPFR_RNDN);
            // The gap to the next double away from zero. Taking the absolute value first makes it
            // work for negative results too.
            double ulp = std::nextafter(std::fabs(centre), inf) - std::fabs(centre);
            // Only the width is limited here, since containment is left to the enclosure test.
            EXPECT_LE(r.hi - r.lo, 10 * ulp) << f.name << "(" << x << ") = " << bounds_text(r);
        }
    }
}
