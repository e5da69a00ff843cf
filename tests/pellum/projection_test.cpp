// Bounder projection: the worked cases of each rule, and for every operator
// whose inverse is single-valued (or whose branch choice is forced) no
// solution of target = f(x) inside the domain is removed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "pellum/RealBounder.hpp"
#include "tests/pellum/reference.hpp"

namespace pellum {
namespace {

using test::mpfr_real;

// Narrows the domains of variables by projecting an expression onto a target and checks what is
// left. Apart from the direct check of the quadratic root solver, the tests give the variables
// their ranges, call project and read the outcome from the same variables, which the projection
// changes in place. One test compares the outcome with a table of expected boxes; another finds
// solutions with the exact evaluator first and then demands that each survives. A narrowed range
// carries over to the next call, so the loops set new ranges in every round.
constexpr double inf = std::numeric_limits<double>::infinity();
// Rounded to a double, which is enough here: near allows errors of about 1e-9, and monotonePiece
// stays 0.02 of a period away from the ends.
constexpr double pi_value = 3.141592653589793;

// Builds the bounder of e, evaluates it and projects it onto target.
void project(RealExpression const& e, RealInterval const& target, double delta = 1e-6)
{
    // The bounder lives only for this call and is released even when Empty_Domain passes through.
    // What remains is the change to the variables' ranges.
    std::unique_ptr<RealBounder> b(RealBounder::build_from(e, 1e-6, delta));
    b->eval();
    b->proj(target);
}

struct ProjectionCase {
    char const* name;
    // Operators with one operand ignore the second variable. The caller deletes the returned node.
    std::function<RealExpression*(RealVariable*, RealVariable*)> build;
    RealInterval x, y, target;
    RealInterval expected_x, expected_y;  // empty expected_x: Empty_Domain
};

RealInterval point(double v) { return RealInterval(v); }

::testing::AssertionResult near(RealInterval const& got, RealInterval const& want)
{
    // The tolerance is absolute near 0 and relative for large bounds: a wanted end of 6 allows an
    // error of 7e-9. An empty result has NaN bounds, so both comparisons fail and it never passes
    // as near.
    if (std::fabs(got.lo - want.lo) <= 1e-9 * (1 + std::fabs(want.lo)) &&
        std::fabs(got.hi - want.hi) <= 1e-9 * (1 + std::fabs(want.hi)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

TEST(ProjectionTest, WorkedCases)
{
    auto plus = [](auto x, auto y) { return new RealBinaryPlus(x, y); };
    auto minus = [](auto x, auto y) { return new RealBinaryMinus(x, y); };
    auto times = [](auto x, auto y) { return new RealBinaryTimes(x, y); };
    auto sqr = [](auto x, auto) { return new RealUnarySqr(x); };
    auto square = [](auto x, auto) { return new RealBinaryPow(x, new RealConstant(2)); };
    auto cube = [](auto x, auto) { return new RealBinaryPow(x, new RealConstant(3)); };
    auto sin = [](auto x, auto) { return new RealUnarySin(x); };
    auto cos = [](auto x, auto) { return new RealUnaryCos(x); };
    auto tan = [](auto x, auto) { return new RealUnaryTan(x); };
    RealInterval const none = RealInterval::emptySet();
    // The domain of y where the operator does not use y. Expecting it again afterwards checks that
    // y was left alone; in rows that throw it is not read.
    RealInterval const any(0.0, 1.0);
    // For x in [0, 4] and y in [1, 3] the widths are 4 and 2, so y = 1 + x/2. Putting this into x
    // * y = 6 gives the quadratic, with x about 2.606 and y about 2.303.
    double const s = std::sqrt(13.0) - 1.0;  // x^2 + 2x - 12 = 0
    // In "plus" the sum spans [0, 8] and the target 4 lies halfway, so x and y each go to the
    // middle of their domains, 1 and 3. In "sin one turn, disjoint" both pi/6 and 5 pi/6 solve the
    // equation and only the first is kept, whereas for the target [0.9, 1] the two pieces touch at
    // pi/2 and stay joined.
    std::vector<ProjectionCase> const cases = {
        // Sums and differences split in proportion to the widths.
        {"plus", plus, {0, 2}, {0, 6}, point(4), point(1), point(3)},
        {"plus of points", plus, point(1), point(2), {0, 10}, point(1), point(2)},
        {"plus unbounded", plus, {-inf, 0}, {0, 1}, point(0), point(-1), point(1)},
        {"minus to its ends", minus, {0, 2}, {0, 6}, point(-6), point(0), point(6)},
        // Squares keep the negative branch, even powers the non-negative one,
        // odd powers their one real root.
        {"sqr", sqr, {-3, 3}, any, point(4), point(-2), any},
        {"sqr one branch", sqr, {1, 3}, any, point(4), point(2), any},
        {"sqr branches meet", sqr, {-3, 3}, any, {0, 1}, {-1, 1}, any},
        {"pow 2", square, {-3, 3}, any, point(4), point(2), any},
        {"pow 3 negative", cube, {-3, 3}, any, point(-8), point(-2), any},
        {"sqr no root", sqr, {1, 3}, any, point(100), none, any},
        // The six rules of products.
        {"times rule 1", times, point(2), {0, 5}, point(4), point(2), point(2)},
        {"times rule 2", times, {0, 5}, point(2), point(6), point(3), point(2)},
        {"times rule 3", times, {-1, 1}, {2, 4}, {-1, 1}, {-0.5, 0.5}, point(2)},
        {"times rule 3, yl = 0", times, {-1, 1}, {0, 4}, {-1, 1}, {-0.25, 0.25}, point(4)},
        {"times rule 4", times, {1, 2}, {-1, 1}, {-1, 1}, point(1), {-1, 1}},
        // Target [-1, 1] over [1, 2]^2 still reaches x = y = 1.
        {"times target through 0", times, {1, 2}, {1, 2}, {-1, 1}, point(1), point(1)},
        {"times out of reach", times, {1, 2}, {1, 2}, {-1, 0.5}, none, any},
        {"times rule 6", times, {1, 3}, {2, 4}, point(6), point(2), point(3)},
        {"times rule 6 negative", times, {1, 3}, {-4, -2}, point(-6), point(2), point(-3)},
        {"times ratio of widths", times, {0, 4}, {1, 3}, point(6), point(s), point(6 / s)},
        // Periodic functions around their critical points.
        {"sin monotone", sin, {0, 1}, any, point(0.5), point(pi_value / 6), any},
        {"sin one turn, disjoint", sin, {0, 3}, any, point(0.5), point(pi_value / 6), any},
        {"sin one turn, meeting", sin, {0, 3}, any, {0.9, 1}, {std::asin(0.9), pi_value - std::asin(0.9)}, any},
        {"sin two turns", sin, {0, 6}, any, point(0), point(pi_value), any},
        {"cos one turn", cos, {-2, 2}, any, point(0.5), point(-pi_value / 3), any},
        {"tan across a pole", tan, {0, 3}, any, point(1), point(pi_value / 4), any},
        {"sin out of range", sin, {0, 1}, any, point(2), none, any},
    };
    for (ProjectionCase const& c : cases) {
        RealVariable x("x", c.x), y("y", c.y);
        RealExpression* e = c.build(&x, &y);
        // Only the exception is checked for these rows; the ranges left behind after a throw are
        // not looked at.
        if (c.expected_x.is_empty()) {
            EXPECT_THROW(project(*e, c.target), Empty_Domain) << c.name;
        } else {
            EXPECT_NO_THROW(project(*e, c.target)) << c.name;
            EXPECT_TRUE(near(x.range(), c.expected_x)) << c.name;
            EXPECT_TRUE(near(y.range(), c.expected_y)) << c.name;
        }
        delete e;
    }
}

// The roots of x^2 + a x + b = 0, the smaller one in r1. For a = 1 and b = -6 the discriminant is
// 25, giving (-1 - 5) / 2 = -3 and (-1 + 5) / 2 = 2. With a = 0 and b = 4 it is -16, and both
// results are empty.
TEST(ProjectionTest, QuadraticRoots)
{
    RealInterval r1, r2;
    xx_ax_b_roots(RealInterval(1.0), RealInterval(-6.0), r1, r2);
    EXPECT_TRUE(r1.contains(-3.0) && r2.contains(2.0));
    xx_ax_b_roots(RealInterval(-5.0), RealInterval(6.0), r1, r2);
    EXPECT_TRUE(r1.contains(2.0) && r2.contains(3.0));
    xx_ax_b_roots(RealInterval(0.0), RealInterval(-4.0), r1, r2);
    EXPECT_TRUE(r1.contains(-2.0) && r2.contains(2.0));
    xx_ax_b_roots(RealInterval(0.0), RealInterval(4.0), r1, r2);
    EXPECT_TRUE(r1.is_empty() && r2.is_empty());
}

// The domain is 1e-7 wide, below the 1e-6 passed to the bounder, so projecting onto 1 must not
// shrink it to a point. A target of 3 misses the domain altogether and still has to throw.
TEST(ProjectionTest, FixedVariablesKeepTheirDomain)
{
    RealVariable x("x", RealInterval(1.0, 1.0 + 1e-7));
    RealUnaryPlus e(&x);
    project(e, RealInterval(1.0));
    EXPECT_TRUE(sameInterval(x.range(), RealInterval(1.0, 1.0 + 1e-7)));
    EXPECT_THROW(project(e, RealInterval(3.0)), Empty_Domain);
}

// With y at least 1, x / y = 2 needs x of at least 2. The numerator keeps a margin of 1e-6 above
// that end, far more than near tolerates, so the margin itself is tested. The last check makes
// sure that the exact solution x = 2, y = 1 is still inside.
TEST(ProjectionTest, DivisionFixesTheNumeratorNearItsLowerEnd)
{
    RealVariable x("x", RealInterval(1.0, 4.0)), y("y", RealInterval(1.0, 4.0));
    RealBinaryDiv e(&x, &y);
    project(e, RealInterval(2.0));
    EXPECT_TRUE(near(x.range(), RealInterval(2.0, 2.0 + 1e-6)));
    EXPECT_TRUE(x.range().lo <= 2.0 && y.range().contains(1.0));
}

// One operator applied to x, with domains on which its inverse keeps every
// solution.
struct PreservingCase {
    char const* name;
    std::function<RealExpression*(RealVariable*)> build;
    std::function<RealInterval(std::mt19937_64&)> domain;
};

RealInterval anywhere(std::mt19937_64& rng)
{
    double lo = std::uniform_real_distribution<double>(-4.0, 4.0)(rng);
    return RealInterval(lo, lo + std::uniform_real_distribution<double>(0.0, 4.0)(rng));
}

RealInterval oneSigned(std::mt19937_64& rng)
{
    RealInterval d = anywhere(rng);
    // A domain such as [-1, 2] is cut to [0, 2], because an even function could otherwise have a
    // root on each side of 0 and the projection may keep just one. A wholly negative domain stays,
    // so the negative branch is tested too.
    return d.lo < 0.0 && d.hi > 0.0 ? RealInterval(0.0, d.hi) : d;
}

// Inside one monotone piece [(k + shift) pi, (k + 1 + shift) pi].
std::function<RealInterval(std::mt19937_64&)> monotonePiece(double shift)
{
    return [shift](std::mt19937_64& rng) {
        double k = std::uniform_int_distribution<int>(-3, 3)(rng) + shift;
        // Fractions of the piece, kept away from its ends, where sin and cos turn and tan has its
        // poles. With k = 0.5, a = 0.2 and b = 0.6 the domain is [0.7 pi, 1.1 pi], inside the
        // falling piece [0.5 pi, 1.5 pi] of sin.
        std::uniform_real_distribution<double> unit(0.02, 0.98);
        double a = unit(rng), b = unit(rng);
        return RealInterval((k + std::min(a, b)) * pi_value, (k + std::max(a, b)) * pi_value);
    };
}

template <class Node>
std::function<RealExpression*(RealVariable*)> unary()
{
    return [](RealVariable* x) { return new Node(x); };
}

std::function<RealExpression*(RealVariable*)> withExponent(bool root, double n)
{
    // The return type is spelled out because the two branches return different node types.
    return [root, n](RealVariable* x) -> RealExpression* {
        if (root) return new RealBinaryNthRoot(x, new RealConstant(n));
        return new RealBinaryPow(x, new RealConstant(n));
    };
}

TEST(ProjectionTest, SingleValuedInversesKeepEverySolution)
{
    std::vector<PreservingCase> const cases = {
        {"+", unary<RealUnaryPlus>(), anywhere},
        {"-", unary<RealUnaryMinus>(), anywhere},
        {"log", unary<RealUnaryLog>(), anywhere},
        {"exp", unary<RealUnaryExp>(), anywhere},
        {"sqrt", unary<RealUnarySqrt>(), anywhere},
        {"asin", unary<RealUnaryASin>(), anywhere},
        {"acos", unary<RealUnaryACos>(), anywhere},
        {"atan", unary<RealUnaryATan>(), anywhere},
        {"sqr", unary<RealUnarySqr>(), oneSigned},
        {"pow 2", withExponent(false, 2), oneSigned},
        {"pow -2", withExponent(false, -2), oneSigned},
        {"pow 3", withExponent(false, 3), anywhere},
        {"pow -3", withExponent(false, -3), anywhere},
        {"nthRoot 2", withExponent(true, 2), anywhere},
        {"nthRoot 3", withExponent(true, 3), anywhere},
        {"nthRoot -2", withExponent(true, -2), anywhere},
        {"sin", unary<RealUnarySin>(), monotonePiece(-0.5)},
        {"cos", unary<RealUnaryCos>(), monotonePiece(0.0)},
        {"tan", unary<RealUnaryTan>(), monotonePiece(-0.5)},
    };
    std::mt19937_64 rng(23);
    for (PreservingCase const& c : cases) {
        RealVariable x("x");
        RealExpression* e = c.build(&x);
        int kept = 0;
        for (int i = 0; i < 300; ++i) {
            // Set anew in each round, since the previous projection narrowed it.
            x.range() = c.domain(rng);
            std::vector<double> samples = zeph::test::sample_points(x.range(), 20, rng);
            // The target: around the value at one sample, so that some samples solve it.
            test::Point p;
            p.values.emplace(&x, mpfr_real(samples[2]));
            std::optional<mpfr_real> v = test::valueAt(*e, p);
            // The operator can be undefined at the sample, as log is at a negative number; such a
            // round has no target and is skipped.
            if (!v) continue;
            // Often a target edge lies at that value, so a solution sits right on it.
            auto widening = [&] { return i % 3 == 0 ? 0.0 : std::uniform_real_distribution<double>(0.0, 0.5)(rng); };
            // Rounding outward keeps the exact value inside the target even when both widenings
            // are 0.
            RealInterval target(v->rounded(MPFR_RNDD) - widening(), v->rounded(MPFR_RNDU) + widening());
            std::vector<double> solutions;
            for (double s : samples) {
                p.values.at(&x) = mpfr_real(s);
                std::optional<mpfr_real> value = test::valueAt(*e, p);
                // Compares the unrounded value with the bounds, both ends included, so a sample
                // counts as a solution only if it truly hits the target. This happens before the
                // projection, while the samples still cover the full domain.
                if (value && mpfr_cmp_d(value->get(), target.lo) >= 0 && mpfr_cmp_d(value->get(), target.hi) <= 0)
                    solutions.push_back(s);
            }
            try {
                project(*e, target);
            } catch (Empty_Domain const&) {
                // The sample that the target was built around is always a solution, so an empty
                // domain is wrong in every round that gets here.
                FAIL() << c.name << ": no solution left, yet " << solutions.size() << " sampled";
            }
            for (double s : solutions) {
                ASSERT_TRUE(x.range().contains(s)) << c.name << " lost " << s << " of target " << target;
                ++kept;
            }
        }
        // Guards against a test that passes because nearly all rounds were skipped; it counts
        // solutions, not rounds.
        EXPECT_GT(kept, 100) << c.name;
        delete e;
    }
}

}  // namespace
}  // namespace pellum
