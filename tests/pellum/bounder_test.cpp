// Bounders: evaluation, reverse-mode derivatives and the integer exponent,
// shared with the differentiator and the univariate extension.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "pellum/AutomaticDifferentiator.hpp"
#include "pellum/RealBounder.hpp"
#include "pellum/RealUnivariateNaturalExtension.hpp"

namespace pellum {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The tree gives x * x two separate occurrence nodes. With the root seeded with 1, each gets the
// seed times the other factor, 1 * [1, 2] = [1, 2]. The derivative with respect to x would be
// their sum [2, 4], which the differentiator collects in its map instead (see WorkedCases).
TEST(RealBounderTest, EachOccurrenceCarriesItsOwnDerivative)
{
    RealVariable x("x", RealInterval(1.0, 2.0));
    RealBinaryTimes e(&x, &x);
    std::unique_ptr<RealBounder> b(RealBounder::build_from(e, 1e-6, 1e-6));
    EXPECT_TRUE(sameInterval(b->eval(), RealInterval(1.0, 4.0)));
    // Runs after eval, because the backward pass multiplies by the values that eval stored in the
    // nodes.
    b->eval_grad(RealInterval(1.0));
    EXPECT_TRUE(sameInterval(b->read_val_df_dt(), RealInterval(1.0)));
    // The root repeats x, so the two occurrences are the good subterms.
    std::vector<RealBounder*> goods = b->find_good_subterms();
    ASSERT_EQ(goods.size(), 2u);
    for (RealBounder* occurrence : goods) {
        EXPECT_TRUE(sameInterval(occurrence->read_val_t(), RealInterval(1.0, 2.0)));
        EXPECT_TRUE(sameInterval(occurrence->read_val_df_dt(), RealInterval(1.0, 2.0)));
    }
    // x occurs twice yet is listed once here, and its repetition keeps it out of the second list.
    EXPECT_EQ(b->read_all_vars_t(), std::vector<RealVariable*>{&x});
    EXPECT_TRUE(b->read_sing_oc_vars_t().empty());
}

TEST(RealBounderTest, DerivativesBeforeAnyEvaluationUseTheWholeLine)
{
    RealVariable x("x", RealInterval(1.0, 2.0)), y("y", RealInterval(1.0, 2.0));
    RealBinaryTimes e(&x, &y);
    std::unique_ptr<RealBounder> b(RealBounder::build_from(e, 1e-6, 1e-6));
    b->eval_grad(RealInterval(1.0));
    // This result is dropped: the calls after it must still return a list of one, which fails if
    // results pile up from call to call. With x and y occurring once each, the root itself is the
    // good subterm.
    b->find_good_subterms();
    // Each factor's derivative is the other's value: still the whole line.
    EXPECT_TRUE(b->find_good_subterms().size() == 1 && b->find_good_subterms()[0] == b.get());
}

// epsilon and delta are static, so a tree keeps the settings it was built with only until the next
// build_from. Here building second changes them for first as well, while both are alive.
TEST(RealBounderTest, SettingsAreSharedByAllTrees)
{
    RealVariable x("x");
    std::unique_ptr<RealBounder> first(RealBounder::build_from(x, 1e-3, 1e-4));
    EXPECT_EQ(RealBounder::epsilon, 1e-3);
    EXPECT_EQ(RealBounder::delta, 1e-4);
    std::unique_ptr<RealBounder> second(RealBounder::build_from(x, 1e-6, 1e-6));
    EXPECT_EQ(RealBounder::epsilon, 1e-6);
    EXPECT_EQ(RealBounder::delta, 1e-6);
}

// The exponent is the lower bound truncated toward zero; an empty one gives an
// empty result and a huge one is clamped. The three evaluators agree.
struct ExponentCase {
    RealInterval base;
    // Just the lower bound counts: [-2.7, 5] acts as -2, so a base of 3 gives 1/9.
    RealInterval exponent;
    RealInterval value;  // exact expected value, or empty
};

TEST(RealBounderTest, IntegerExponentInAllEvaluators)
{
    // The upper end of an enclosure for a positive value too small for a double: 0.5 or 1/2 raised
    // to a huge power is above 0 but below this number, so the result has to be [0, tiny].
    double const tiny = std::numeric_limits<double>::denorm_min();
    std::vector<ExponentCase> const cases = {
        {RealInterval(3.0), RealInterval(2.7), RealInterval(9.0)},
        {RealInterval(3.0), RealInterval(-2.7, 5.0), RealInterval(1.0 / 9.0, 1.0 / 9.0)},
        {RealInterval(-2.0, 3.0), RealInterval(3.0), RealInterval(-8.0, 27.0)},
        {RealInterval(1.0), RealInterval(1e300), RealInterval(1.0)},
        {RealInterval(0.5), RealInterval(1e300, inf), RealInterval(0.0, tiny)},
        {RealInterval(2.0), RealInterval(-inf, 0.0), RealInterval(0.0, tiny)},
        {RealInterval(2.0), RealInterval::emptySet(), RealInterval::emptySet()},
    };
    for (ExponentCase const& c : cases) {
        RealVariable x("x", c.base);
        // The node owns the constant made here and frees it, but leaves x alone.
        RealBinaryPow e(&x, new RealIntervalConstant(c.exponent));
        std::unique_ptr<RealBounder> b(RealBounder::build_from(e, 1e-6, 1e-6));
        RealValuation grad;
        std::unique_ptr<ADCopy> ad(ADCopy::build_from(e, &grad));
        std::unique_ptr<RealUnivNatuExte> natext(RealUnivNatuExte::build_from(e, &x));
        RealInterval v = b->eval();
        // An empty interval has no bounds to compare, so it takes a branch of its own.
        if (c.value.is_empty()) {
            EXPECT_TRUE(v.is_empty());
        } else {
            EXPECT_LE(v.lo, c.value.lo) << c.exponent;
            EXPECT_GE(v.hi, c.value.hi) << c.exponent;
            // The slack covers outward rounding of 1/9, where neighbouring doubles lie about
            // 1.4e-17 apart. For [-8, 27] the sum 1e-15 + 35 rounds back to 35, so that width must
            // be met exactly.
            EXPECT_LE(v.hi - v.lo, 1e-15 + (c.value.hi - c.value.lo)) << c.exponent;
        }
        // Exact equality, not mere overlap: the evaluators have to choose the same integer and
        // round the same way.
        EXPECT_TRUE(sameInterval(ad->eval(), v));
        EXPECT_TRUE(sameInterval(natext->eval(), v));
        EXPECT_TRUE(sameInterval(natext->univariate_eval(), v));
        // The derivatives take the same integer.
        b->eval_grad(RealInterval(1.0));
        ad->ad_eval();
        // x gets its entry even when the exponent is empty.
        EXPECT_EQ(grad.count(&x), 1u);
        if (!c.value.is_empty()) {
            // Projecting the root onto its own value must leave x something. With a different
            // integer it could fail: inverting 9 with exponent 3 instead of 2 gives about 2.08,
            // which misses the base 3.
            EXPECT_NO_THROW(b->proj(v)) << c.exponent;
        }
    }
}

TEST(RealBounderTest, ProjectingOntoAnEmptyExponentFails)
{
    RealVariable x("x", RealInterval(1.0, 2.0));
    RealBinaryPow e(&x, new RealIntervalConstant(RealInterval::emptySet()));
    std::unique_ptr<RealBounder> b(RealBounder::build_from(e, 1e-6, 1e-6));
    b->eval();
    // The target 1 is within reach of x in [1, 2], so the failure comes from the exponent alone.
    EXPECT_THROW(b->proj(RealInterval(1.0)), Empty_Domain);
}

TEST(AutomaticDifferentiatorTest, WorkedCases)
{
    RealVariable x("x", RealInterval(1.0, 2.0)), y("y", RealInterval(3.0, 4.0)), unused("u");
    {
        RealValuation grad;
        RealBinaryTimes e(&x, &x);
        std::unique_ptr<ADCopy> ad(ADCopy::build_from(e, &grad));
        ad->eval();
        ad->ad_eval(RealInterval(1.0));
        // Both occurrences add their [1, 2] to the single entry of x: [1, 2] + [1, 2] = [2, 4].
        EXPECT_TRUE(sameInterval(grad.at(&x), RealInterval(2.0, 4.0)));
        // A variable that does not occur gets no entry rather than a zero, so readers must check
        // before calling at.
        EXPECT_EQ(grad.count(&unused), 0u);
    }
    {
        // The map accumulates over passes.
        RealValuation grad;
        RealBinaryPlus e(&x, &y);
        std::unique_ptr<ADCopy> ad(ADCopy::build_from(e, &grad));
        ad->eval();
        ad->ad_eval(RealInterval(1.0));
        ad->ad_eval(RealInterval(1.0));
        // Each pass adds 1, so two give 2. Reading the gradient of one pass needs a fresh map, as
        // in the other blocks.
        EXPECT_TRUE(sameInterval(grad.at(&x), RealInterval(2.0)));
        EXPECT_TRUE(sameInterval(grad.at(&y), RealInterval(2.0)));
    }
    {
        // pow's derivative takes the integer exponent, 3 here (not [3, 3.5]).
        RealValuation grad;
        RealBinaryPow e(&x, new RealIntervalConstant(RealInterval(3.0, 3.5)));
        std::unique_ptr<ADCopy> ad(ADCopy::build_from(e, &grad));
        ad->eval();
        // Without an argument the pass is seeded with 1: 3 * [1, 2]^2 = [3, 12].
        ad->ad_eval();
        EXPECT_TRUE(sameInterval(grad.at(&x), RealInterval(3.0, 12.0)));
    }
    {
        RealValuation grad;
        RealVariable t("t", RealInterval(0.0, 1.0));
        RealUnaryCos e(&t);
        std::unique_ptr<ADCopy> ad(ADCopy::build_from(e, &grad));
        ad->eval();
        ad->ad_eval();
        // The derivative -sin(t) over [0, 1] is [-sin(1), 0]. The end at 0 is expected exactly,
        // the other within rounding.
        EXPECT_EQ(grad.at(&t).hi, 0.0);
        EXPECT_NEAR(grad.at(&t).lo, -0.8414709848078965, 1e-15);
    }
}

TEST(UnivariateExtensionTest, ReusesCachedSubterms)
{
    RealVariable x("x", RealInterval(1.0, 2.0)), y("y", RealInterval(0.0, 1.0));
    RealBinaryPlus e(new RealBinaryTimes(&x, &y), new RealUnaryExp(&y));
    std::unique_ptr<RealUnivNatuExte> natext(RealUnivNatuExte::build_from(e, &x));
    // Building the extension has already cached exp(y) = [1, e], so no eval is needed first.
    // Narrowing x to 2 then gives 2 * [0, 1] + [1, e] = [1, 2 + e].
    x.range() = RealInterval(2.0);
    RealInterval v = natext->univariate_eval();
    EXPECT_EQ(v.lo, 1.0);
    EXPECT_NEAR(v.hi, 2.0 + std::exp(1.0), 1e-14);
    // A bare other variable on x's path reads its current domain; exp(y),
    // off the path, keeps its cached value.
    y.range() = RealInterval(0.0);
    // Now 2 * 0 + [1, e] = [1, e], while a fresh evaluation would give 1. The cache holds only as
    // long as the other variables keep their domains.
    RealInterval w = natext->univariate_eval();
    EXPECT_EQ(w.lo, 1.0);
    EXPECT_NEAR(w.hi, std::exp(1.0), 1e-14);
}

TEST(UnivariateExtensionTest, WithoutTheVariableGivesTheCachedRoot)
{
    RealVariable x("x", RealInterval(1.0, 2.0)), y("y", RealInterval(0.0, 1.0));
    RealUnaryExp e(&y);
    std::unique_ptr<RealUnivNatuExte> natext(RealUnivNatuExte::build_from(e, &x));
    RealInterval cached = natext->univariate_eval();
    y.range() = RealInterval(5.0);
    // No node depends on x, so nothing is recomputed: the result stays [1, e] although exp(5) is
    // about 148.
    EXPECT_TRUE(sameInterval(natext->univariate_eval(), cached));
}

}  // namespace
}  // namespace pellum
