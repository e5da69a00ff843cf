// The good-point search: where it settles on the worked examples, that its
// result encloses the expression over the box it leaves, and that it ends
// where steering makes no progress.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "pellum/RealBounder.hpp"
#include "tests/pellum/reference.hpp"

namespace pellum {
namespace {

RealInterval searched(RealExpression const& e)
{
    std::unique_ptr<RealBounder> b(RealBounder::build_from(e, 1e-6, 1e-6));
    return b->go_to_good_point();
}

TEST(GoodPointTest, SumMovesBothOperandsToTheirLowerEnds)
{
    RealVariable x("x", RealInterval(0.0, 1.0)), y("y", RealInterval(2.0, 3.0));
    RealBinaryPlus e(&x, &y);
    RealInterval r = searched(e);
    EXPECT_EQ(r.lo, 2.0);
    EXPECT_LT(r.hi, 2.0 + 1e-14);
    EXPECT_EQ(x.range().lo, 0.0);
    EXPECT_LT(x.range().hi, 1e-14);
    EXPECT_EQ(y.range().lo, 2.0);
    EXPECT_LT(y.range().hi, 2.0 + 1e-14);
}

TEST(GoodPointTest, WithoutGoodSubtermsTheMidpointIsTaken)
{
    RealVariable x("x", RealInterval(-1.0, 1.0));
    RealBinaryTimes e(&x, &x);
    EXPECT_TRUE(sameInterval(searched(e), RealInterval(0.0)));
    EXPECT_TRUE(sameInterval(x.range(), RealInterval(0.0)));
}

TEST(GoodPointTest, FinalTrialsKeepTheBestBox)
{
    RealVariable x("x", RealInterval(1.0, 2.0));
    RealBinaryTimes e(&x, &x);
    RealInterval r = searched(e);
    EXPECT_TRUE(r.contains(1.0));
    EXPECT_LT(r.hi, 1.0 + 1e-14);
    EXPECT_EQ(x.range().lo, 1.0);
    EXPECT_LT(x.range().hi, 1.0 + 1e-15);
}

TEST(GoodPointTest, DecreasingExpressionGoesToTheUpperEnd)
{
    RealVariable x("x", RealInterval(0.0, 1.0));
    RealUnaryMinus e(&x);
    RealInterval r = searched(e);
    EXPECT_EQ(r.lo, -1.0);
    EXPECT_GT(r.hi, -1.0 - 1e-15);
    EXPECT_LT(r.hi, -1.0 + 1e-15);
    EXPECT_EQ(x.range().hi, 1.0);
}

TEST(GoodPointTest, NoImprovementKeepsTheDomainsAndGivesTheUpperBound)
{
    RealVariable x("x", RealInterval(1.0, 1.0 + 1e-7));
    RealBinaryPlus e(&x, new RealConstant(1.0));
    RealInterval before = (RealInterval(1.0, 1.0 + 1e-7) + RealInterval(1.0));
    RealInterval r = searched(e);
    EXPECT_TRUE(sameInterval(r, RealInterval(before.hi)));
    EXPECT_TRUE(sameInterval(x.range(), RealInterval(1.0, 1.0 + 1e-7)));
}

// exp(2) is a good subterm without variables and the first one found, and no
// good subterm has a single variable: moving exp(2) narrows nothing, and
// choosing it again and again would never end. The search then tries the
// good subterms it has.
TEST(GoodPointTest, EndsWhenSteeringMakesNoProgress)
{
    RealVariable x("x", RealInterval(1.0, 2.0)), y("y", RealInterval(1.0, 2.0)), z("z", RealInterval(-1.0, 1.0));
    RealBinaryTimes e(new RealUnaryExp(new RealConstant(2.0)),
                      new RealBinaryPlus(new RealUnarySqr(new RealBinaryPlus(&x, &y)),
                                         new RealBinaryTimes(new RealUnarySqr(&z), new RealUnarySqr(&z))));
    RealInterval r = searched(e);
    EXPECT_LT(r.hi, std::exp(2.0) * 5.0 + 1e-9);
    EXPECT_LT(x.range().hi, 1.0 + 1e-12);
    EXPECT_LT(y.range().hi, 1.0 + 1e-12);
    EXPECT_TRUE(sameInterval(z.range(), RealInterval(-1.0, 1.0)));
}

// Whatever box the search settles on lies inside the domains it started
// from, and the result's upper bound bounds the expression over that box, so
// it bounds the minimum from above. (Without an improving trial the result is
// the point [s, s] of the last upper bound, not an enclosure.)
TEST(GoodPointTest, ResultBoundsTheExpressionOverTheFinalBoxFromAbove)
{
    std::mt19937_64 rng(31);
    RealVariable x("x"), y("y");
    test::TreeGenerator gen(rng, {&x, &y});
    int searches = 0;
    for (int i = 0; i < 300; ++i) {
        RealExpression* e = gen.make(3);
        RealInterval dx = gen.domain(), dy = gen.domain();
        x.range() = dx;
        y.range() = dy;
        try {
            RealInterval r = searched(*e);
            ++searches;
            ASSERT_TRUE(sameInterval(x.range() | dx, dx));
            ASSERT_TRUE(sameInterval(y.range() | dy, dy));
            for (test::Point const& p : gen.points(3)) {
                std::optional<test::mpfr_real> v = test::valueAt(*e, p);
                if (v && !r.is_empty()) {
                    ASSERT_TRUE(test::enclosesRounded(RealInterval(-INF, r.hi), *v));
                }
            }
        } catch (Empty_Domain const&) {
        }
        if (e->isRemovable()) delete e;
    }
    EXPECT_GT(searches, 100);
}

}  // namespace
}  // namespace pellum
