// The interval layer of the library: tan, asin and acos enclose the exact
// values (MPFR), and the relational inverses never drop a solution.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "pellum/RealInterval.hpp"
#include "pellum/RelationalFunctions.hpp"
#include "tests/pellum/reference.hpp"

namespace pellum {
namespace {

using test::mpfr_real;
using zeph::test::encloses;

// Tests interval functions against high-precision values and their relational inverses against
// known solutions. The random tests work backwards for the inverses: they pick a solution first,
// compute its image with MPFR, widen both with around, and require that the inverse still contains
// the solution. Such a check catches lost values but not results that are too wide, so fixed cases
// with exact or tight bounds follow. All generators have constant seeds.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double half_pi = 1.5707963267948966;

TEST(RealIntervalTest, DefaultIsTheWholeLineAndEmptyBoundsAreNaN)
{
    RealInterval whole;
    EXPECT_EQ(whole.lo, -inf);
    EXPECT_EQ(whole.hi, inf);
    // Disjoint operands give the empty interval, which is recognised by its NaN bounds.
    RealInterval none = RealInterval(1.0, 2.0) & RealInterval(3.0, 4.0);
    EXPECT_TRUE(std::isnan(none.lo));
    EXPECT_TRUE(std::isnan(none.hi));
    // The union is the hull, so the gap between 2 and 3 is filled.
    EXPECT_TRUE(sameInterval(RealInterval(1.0, 2.0) | RealInterval(3.0, 4.0), RealInterval(1.0, 4.0)));
    EXPECT_EQ(midP(RealInterval(1.0, 3.0)), 2.0);
    EXPECT_TRUE(positives().contains(0.0) && positives().hi == inf);
    EXPECT_TRUE(encloses(pi(), zeph::test::pi()));
}

struct Function {
    char const* name;
    RealInterval (*on_interval)(RealInterval const&);
    mpfr_real (*exact)(mpfr_real const&);
    double lo, hi;  // arguments are drawn from here
};

// These wrappers give each operation one exact signature, so that its address fits the pointers in
// Function whatever overloads share the name.
RealInterval tan_of(RealInterval const& x) { return tan(x); }
RealInterval asin_of(RealInterval const& x) { return asin(x); }
RealInterval acos_of(RealInterval const& x) { return acos(x); }
// Inside this namespace the name hides MPFR's C function, which takes other parameters.
mpfr_real mpfr_tan(mpfr_real const& x) { return zeph::test::tan(x); }
mpfr_real mpfr_asin(mpfr_real const& x) { return zeph::test::asin(x); }
mpfr_real mpfr_acos(mpfr_real const& x) { return zeph::test::acos(x); }

TEST(RealIntervalTest, TanAsinAcosEncloseTheExactValues)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (Function const& f : {Function{"tan", tan_of, mpfr_tan, -10.0, 10.0},
                              Function{"asin", asin_of, mpfr_asin, -1.0, 1.0},
                              Function{"acos", acos_of, mpfr_acos, -1.0, 1.0}}) {
        for (int i = 0; i < 1000; ++i) {
            double a = f.lo + (f.hi - f.lo) * unit(rng);
            // Cycles from a single point to a width of 2, which for tan can take in a pole.
            double w = std::vector<double>{0.0, 1e-12, 1e-3, 0.3, 2.0}[i % 5];
            // The cap keeps asin and acos inside their domain: a = 0.5 with w = 2 gives [0.5, 1].
            RealInterval x(a, std::min(a + w, f.hi));
            RealInterval r = f.on_interval(x);
            for (double p : zeph::test::sample_points(x, 4, rng)) {
                ASSERT_TRUE(encloses(r, f.exact(mpfr_real(p)))) << f.name << " at " << p;
            }
        }
    }
}

TEST(RealIntervalTest, TanPolesAndDomainEdges)
{
    // The double half_pi lies just below the true pi/2, so the pole falls between half_pi and
    // above_pole.
    double below_pole = std::nextafter(half_pi, 0.0), above_pole = std::nextafter(half_pi, 4.0);
    EXPECT_TRUE(sameInterval(tan(RealInterval(1.0, 2.0)), RealInterval()));
    EXPECT_TRUE(sameInterval(tan(RealInterval(below_pole, above_pole)), RealInterval()));
    RealInterval steep = tan(RealInterval(1.0, below_pole));
    // The argument is about 2.8e-16 short of the pole, so the tangent is about 3.5e15: large, but
    // the result must not become the whole line.
    EXPECT_GT(steep.hi, 1e15);
    EXPECT_TRUE(encloses(steep, zeph::test::tan(mpfr_real(below_pole))));
    EXPECT_TRUE(sameInterval(tan(RealInterval(0.0)), RealInterval(0.0)));
    EXPECT_TRUE(sameInterval(tan(RealInterval(-inf, 0.0)), RealInterval()));

    EXPECT_TRUE(sameInterval(asin(RealInterval(0.0)), RealInterval(0.0)));
    EXPECT_TRUE(sameInterval(acos(RealInterval(1.0)), RealInterval(0.0)));
    EXPECT_TRUE(asin(RealInterval(2.0, 3.0)).is_empty());
    // The part of the argument outside [-1, 1] is ignored; only an argument entirely outside gives
    // the empty interval.
    EXPECT_TRUE(sameInterval(asin(RealInterval(-5.0, 0.5)), asin(RealInterval(-1.0, 0.5))));
    EXPECT_TRUE(encloses(acos(RealInterval(-3.0, -1.0)), zeph::test::pi()));
    // Outward rounding must not push a bound past the function's own range.
    EXPECT_LE(acos(RealInterval(-3.0, -1.0)).hi, pi().hi);
    EXPECT_GE(asin(RealInterval(0.0, 1.0)).lo, 0.0);
}

// A random argument bound around a point: the point itself or a box of random width.
RealInterval around(double p, std::mt19937_64& rng)
{
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (kind(rng)) {
    case 0: return RealInterval(p);
    case 1: return RealInterval(p - 1e-9 * unit(rng), p + 1e-9 * unit(rng));
    // The two ends use separate draws, so p is inside but seldom in the middle.
    case 2: return RealInterval(p - unit(rng), p + unit(rng));
    default: return RealInterval(p - 5.0 * unit(rng), p + 5.0 * unit(rng));
    }
}

// The double enclosure of an exact value, then widened at random.
RealInterval around(mpfr_real const& v, std::mt19937_64& rng)
{
    RealInterval r = around(v.rounded(MPFR_RNDN), rng);
    // The nearest double can lie on either side of v, and the point case would then miss it.
    // Joining the values rounded down and up restores the enclosure.
    return r | RealInterval(v.rounded(MPFR_RNDD), v.rounded(MPFR_RNDU));
}

TEST(RelationalFunctions, NRootKeepsEveryRoot)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    for (int i = 0; i < 4000; ++i) {
        int n = std::uniform_int_distribution<int>(-4, 5)(rng);
        double y = i % 10 == 0 ? 0.0 : value(rng);
        // A negative power of 0 is undefined.
        if (n < 0 && y == 0.0) continue;
        RealInterval a = around(test::powInt(mpfr_real(y), n), rng);
        RealInterval c = around(y, rng);
        ASSERT_TRUE(N_root(a, n, c).contains(y)) << "root " << n << " of " << y << " in " << a;
    }
    // Both roots, -2 and 2, fit the whole line, and the result is their hull. Restricting the
    // third argument to positives() leaves only 2.
    EXPECT_TRUE(sameInterval(N_root(RealInterval(4.0), 2, RealInterval()), RealInterval(-2.0, 2.0)));
    EXPECT_TRUE(sameInterval(N_root(RealInterval(4.0), 2, positives()), RealInterval(2.0)));
    EXPECT_TRUE(N_root(RealInterval(-4.0), 2, RealInterval()).is_empty());
    EXPECT_TRUE(encloses(N_root(RealInterval(-8.0), 3, RealInterval()), mpfr_real(-2.0)));
    // Every y has y^0 = 1, so the third argument comes back unchanged when the first contains 1;
    // otherwise, as with [2, 3], there is no solution.
    EXPECT_TRUE(sameInterval(N_root(RealInterval(0.5, 2.0), 0, RealInterval(3.0, 4.0)), RealInterval(3.0, 4.0)));
    EXPECT_TRUE(N_root(RealInterval(2.0, 3.0), 0, RealInterval()).is_empty());
}

TEST(RelationalFunctions, DivKeepsEveryQuotient)
{
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    for (int i = 0; i < 4000; ++i) {
        // The tiny divisor gives quotients of up to 4e300, still within the range of double.
        double x = value(rng), z = i % 7 == 0 ? 1e-300 : value(rng);
        mpfr_real q = mpfr_real(x) / mpfr_real(z);
        RealInterval r = Div(around(x, rng), around(z, rng), around(q, rng));
        ASSERT_TRUE(encloses(r, q)) << x << " / " << z;
    }
    // A divisor around 0 leaves two pieces; c picks what lies in it.
    EXPECT_TRUE(sameInterval(Div(RealInterval(1.0), RealInterval(-1.0, 1.0), RealInterval(-0.5, 0.5)), RealInterval::emptySet()));
    // The quotients form (-inf, -1] and [1, inf), and [0, 3] meets only the second piece, in [1,
    // 3].
    EXPECT_TRUE(sameInterval(Div(RealInterval(1.0), RealInterval(-1.0, 1.0), RealInterval(0.0, 3.0)), RealInterval(1.0, 3.0)));
}

TEST(RelationalFunctions, PeriodicInversesKeepEverySolution)
{
    std::mt19937_64 rng(17);
    // The arguments span nearly four periods of sin and cos, so d has to select the right branch.
    std::uniform_real_distribution<double> value(-12.0, 12.0);
    for (int i = 0; i < 4000; ++i) {
        double x = value(rng);
        mpfr_real const p(x);
        RealInterval d = around(x, rng);
        ASSERT_TRUE(Asin(around(zeph::test::sin(p), rng), d).contains(x)) << "Asin at " << x;
        ASSERT_TRUE(Acos(around(zeph::test::cos(p), rng), d).contains(x)) << "Acos at " << x;
        ASSERT_TRUE(Atan(around(zeph::test::tan(p), rng), d).contains(x)) << "Atan at " << x;
    }
    // One piece of the inverse image inside d, none outside the range.
    RealInterval one = Asin(RealInterval(0.5), RealInterval(0.0, 1.0));
    EXPECT_TRUE(encloses(one, zeph::test::pi() / mpfr_real(6.0)));
    // The other solution, 5 pi/6, is about 2.62 and lies outside [0, 1], so the result must shrink
    // to a few units in the last place around pi/6.
    EXPECT_LT(one.hi - one.lo, 1e-15);
    EXPECT_TRUE(Asin(RealInterval(2.0), RealInterval(0.0, 10.0)).is_empty());
    // The solutions nearest to 0 are -pi/3 and pi/3, about 1.047 in size, and both miss this
    // domain.
    EXPECT_TRUE(Acos(RealInterval(0.5), RealInterval(-0.5, 0.5)).is_empty());
    RealInterval both = Acos(RealInterval(0.5), RealInterval(-2.0, 2.0));
    // The second number is the first double above pi/3, so the upper bound has to be rounded
    // outward to contain it.
    EXPECT_TRUE(both.contains(-1.0471975511965976) && both.contains(1.0471975511965979));
}

}  // namespace
}  // namespace pellum
