// The evaluators over random expressions with every operator and random
// domains: the bounder's, the differentiator's and the univariate extension's
// values contain the exact value at sampled points, the differentiator's
// gradient contains the derivatives there, and the univariate extension agrees
// with a fresh evaluation after the designated variable's domain changes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "pellum/AutomaticDifferentiator.hpp"
#include "pellum/RealBounder.hpp"
#include "pellum/RealUnivariateNaturalExtension.hpp"
#include "tests/pellum/reference.hpp"

namespace pellum {
namespace {

using test::mpfr_real;
using test::Point;

struct TreeDeleter {
    void operator()(RealExpression* e) const
    {
        if (e->isRemovable()) delete e;
    }
};
using Tree = std::unique_ptr<RealExpression, TreeDeleter>;

class RandomTrees : public ::testing::Test {
protected:
    RealVariable x{"x"}, y{"y"}, z{"z"};
    std::vector<RealVariable*> vars{&x, &y, &z};
    std::mt19937_64 rng{20261214};
    test::TreeGenerator gen{rng, vars};

    void newDomains()
    {
        for (RealVariable* v : vars) v->range() = gen.domain();
    }
};

constexpr int trees = 400;

TEST_F(RandomTrees, ValuesOfAllThreeEvaluatorsContainTheExactValues)
{
    int checked = 0;
    for (int i = 0; i < trees; ++i) {
        Tree e(gen.make(4));
        newDomains();
        std::unique_ptr<RealBounder> bounder(RealBounder::build_from(*e, 1e-6, 1e-6));
        RealValuation grad;
        std::unique_ptr<ADCopy> ad(ADCopy::build_from(*e, &grad));
        std::unique_ptr<RealUnivNatuExte> natext(RealUnivNatuExte::build_from(*e, &x));
        RealInterval value = bounder->eval();
        ASSERT_TRUE(sameInterval(value, ad->eval()));
        ASSERT_TRUE(sameInterval(value, natext->eval()));
        for (Point const& p : gen.points(6)) {
            std::optional<mpfr_real> exact = test::valueAt(*e, p);
            if (!exact) continue;
            ++checked;
            std::ostringstream text;
            e->display(text);
            ASSERT_TRUE(zeph::test::encloses(value, *exact)) << text.str();
        }
    }
    EXPECT_GT(checked, trees);
}

// Central differences in high precision with a tiny step: their error lies far
// below one ulp of the derivative.
std::optional<mpfr_real> derivativeAt(RealExpression const& e, Point p, RealVariable* v)
{
    mpfr_real const h(0x1p-120);
    mpfr_real const at = p.values.at(v);
    p.values.at(v) = at + h;
    std::optional<mpfr_real> up = test::valueAt(e, p);
    p.values.at(v) = at - h;
    std::optional<mpfr_real> down = test::valueAt(e, p);
    if (!up || !down) return std::nullopt;
    return (*up - *down) / (h + h);
}

TEST_F(RandomTrees, GradientContainsTheDerivativesAtSampledPoints)
{
    int checked = 0;
    for (int i = 0; i < trees / 2; ++i) {
        Tree e(gen.make(4));
        newDomains();
        RealValuation grad;
        std::unique_ptr<ADCopy> ad(ADCopy::build_from(*e, &grad));
        ad->eval();
        ad->ad_eval(RealInterval(1.0));
        for (Point const& p : gen.points(3)) {
            if (!test::valueAt(*e, p)) continue;
            for (RealVariable* v : vars) {
                std::optional<mpfr_real> derivative = derivativeAt(*e, p, v);
                if (!derivative) continue;
                ++checked;
                // A variable that does not occur has derivative 0 and no entry.
                RealInterval enclosure = grad.count(v) != 0 ? grad.at(v) : RealInterval(0.0);
                std::ostringstream text;
                e->display(text);
                ASSERT_TRUE(test::enclosesRounded(enclosure, *derivative)) << text.str() << " d/d" << v->name();
            }
        }
    }
    EXPECT_GT(checked, trees);
}

TEST_F(RandomTrees, UnivariateEvaluationEqualsAFreshEvaluation)
{
    for (int i = 0; i < trees; ++i) {
        Tree e(gen.make(4));
        newDomains();
        std::unique_ptr<RealUnivNatuExte> natext(RealUnivNatuExte::build_from(*e, &x));
        for (int change = 0; change < 3; ++change) {
            x.range() = gen.domain();
            RealInterval once = natext->univariate_eval();
            std::unique_ptr<RealUnivNatuExte> fresh(RealUnivNatuExte::build_from(*e, &x));
            ASSERT_TRUE(sameInterval(once, fresh->eval()));
        }
    }
}

}  // namespace
}  // namespace pellum
