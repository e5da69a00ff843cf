// The four operations against exact MPFR arithmetic: enclosure over sampled
// points, optimal outward rounding of point operations, the exact cases and the
// rules for zero divisors, infinities and the empty interval.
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

// Pairs an interval operator with its MPFR counterpart, so one loop can test all four. The first
// character of name also serves to recognise division.
struct operation {
    char const* name;
    std::function<interval(interval const&, interval const&)> on_intervals;
    std::function<mpfr_real(mpfr_real const&, mpfr_real const&)> exact;
};

std::vector<operation> const operations = {
    {"+", [](interval const& a, interval const& b) { return a + b; },
     [](mpfr_real const& a, mpfr_real const& b) { return a + b; }},
    {"-", [](interval const& a, interval const& b) { return a - b; },
     [](mpfr_real const& a, mpfr_real const& b) { return a - b; }},
    {"*", [](interval const& a, interval const& b) { return a * b; },
     [](mpfr_real const& a, mpfr_real const& b) { return a * b; }},
    {"/", [](interval const& a, interval const& b) { return a / b; },
     [](mpfr_real const& a, mpfr_real const& b) { return a / b; }},
};

// Edge cases combined in pairs with each other: signed zeros, half-lines, the whole line, infinite
// points, the largest doubles and subnormal bounds. Later tests append to copies of this list, and
// the sum test computes index offsets from its size.
std::vector<interval> const special_intervals = {
    interval(0.0),       interval(-0.0, 0.0),    interval(0, 1),        interval(-1, 0),
    interval(-2, 3),     interval(-inf, 3),      interval(2, inf),      interval(-inf, inf),
    interval(inf),       interval(-inf),         interval(-DBL_MAX, DBL_MAX),
    interval(1e-310, 1e-300), interval(-5e-324, 5e-324), interval(DBL_MAX / 4, DBL_MAX),
};

bool normal_form(interval const& x)
{
    // A non-empty result needs ordered bounds, which also rules out NaN because comparisons with
    // NaN are false. It must contain a finite number too, so neither an upper bound of -inf nor a
    // lower bound of +inf is allowed.
    return x.is_empty() || (x.lo <= x.hi && x.hi != -inf && x.lo != inf);
}

void check_encloses_samples(operation const& op, interval const& a, interval const& b, std::mt19937_64& rng)
{
    interval r = op.on_intervals(a, b);
    // A failed assertion leaves only this helper; the calling test goes on with its next pair.
    ASSERT_TRUE(normal_form(r)) << bounds_text(a) << op.name << bounds_text(b) << " = " << bounds_text(r);
    for (double x : zeph::test::sample_points(a, 2, rng)) {
        for (double y : zeph::test::sample_points(b, 2, rng)) {
            // The quotient has no value at y = 0, so that point is left out while the other points
            // of the divisor are still checked.
            if (op.name[0] == '/' && y == 0.0) continue;
            EXPECT_TRUE(zeph::test::encloses(r, op.exact(mpfr_real(x), mpfr_real(y))))
                << bounds_text(a) << op.name << bounds_text(b) << " at " << x << ", " << y;
        }
    }
}

// Every test runs with both compiled variants of multiplication and
// division: the generic one and, where the processor has it, the one using
// the fused multiply-add instruction.
class IntervalArithmetic : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The switch selects the variant for the whole process and returns false when the
        // processor lacks it, in which case the test is skipped.
        if (!zeph::detail::use_fused_multiply_add(GetParam())) GTEST_SKIP() << "no fused multiply-add on this processor";
    }
    // Leaves the fused variant selected where it exists. Where it does not, the first call returns
    // false and the second selects the generic one, so the parameter of one test does not leak
    // into later code.
    void TearDown() override { zeph::detail::use_fused_multiply_add(true) || zeph::detail::use_fused_multiply_add(false); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Variants, IntervalArithmetic, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& info) { return info.param ? "fused" : "generic"; });

TEST_P(IntervalArithmetic, EnclosesExactResultsAtSampledPoints)
{
    std::mt19937_64 rng(1);
    for (auto const& op : operations) {
        SCOPED_TRACE(op.name);
        // The seed is fixed, so a failure can be repeated. Each operator sees 3000 random pairs
        // here and then the 14 by 14 special pairs.
        for (int i = 0; i < 3000; ++i) check_encloses_samples(op, zeph::test::random_interval(rng), zeph::test::random_interval(rng), rng);
        for (auto const& a : special_intervals) {
            for (auto const& b : special_intervals) check_encloses_samples(op, a, b, rng);
        }
    }
}

TEST_P(IntervalArithmetic, PointOperationsAreRoundedOutwardByAtMostOneStep)
{
    std::mt19937_64 rng(2);
    for (auto const& op : operations) {
        SCOPED_TRACE(op.name);
        for (int i = 0; i < 20000; ++i) {
            double x = zeph::test::random_double(rng), y = zeph::test::random_double(rng);
            if (op.name[0] == '/' && y == 0.0) continue;
            interval r = op.on_intervals(interval(x), interval(y));
            mpfr_real exact = op.exact(mpfr_real(x), mpfr_real(y));
            // The tightest enclosure of the exact result: the largest double not above it and the
            // smallest not below it. For 1/3 these are neighbours; for a result that is itself a
            // double they coincide.
            double down = exact.rounded(MPFR_RNDD), up = exact.rounded(MPFR_RNDU);
            // Overflow takes this branch as well: a sum beyond the largest double has DBL_MAX as
            // down and infinity as up, and both are expected exactly.
            if (std::fabs(down) >= 0x1p-960 || (down == 0.0 && up == 0.0)) {
                // Outside the underflow range the bounds are the directed roundings.
                EXPECT_EQ(r.lo, down) << x << op.name << y;
                EXPECT_EQ(r.hi, up) << x << op.name << y;
            } else {
                EXPECT_TRUE(zeph::test::encloses(r, exact)) << x << op.name << y;
                // Near underflow a bound may be one step further out.
                EXPECT_GE(r.lo, std::nextafter(down, -inf)) << x << op.name << y;
                EXPECT_LE(r.hi, std::nextafter(up, inf)) << x << op.name << y;
            }
        }
    }
}

TEST_P(IntervalArithmetic, ExactResultsAreNotWidened)
{
    // A result that is a double must come back as a point, with no step outward. Zero times an
    // unbounded interval counts as exactly zero, although 0 times infinity is NaN in floating
    // point. The last product, 0x1p-900, is tiny but still above the 0x1p-960 limit of the
    // rounding test. The table is rebuilt for each parameter, so its expressions run with the
    // variant chosen in SetUp; a static table would keep the results of the first.
    struct Case {
        interval result;
        double want;
    } const cases[] = {
        {interval(2) * interval(2), 4},
        {interval(1) / interval(4), 0.25},
        {interval(0.1) + interval(0.0), 0.1},
        {interval(3) - interval(3), 0},
        {interval(1.5) * interval(-2), -3},
        {interval(0.0) * interval(-inf, inf), 0},
        {interval(0.0) * interval(1, inf), 0},
        {interval(-0.0, 0.0) * interval(-inf, 5), 0},
        {interval(0.0) / interval(1, 2), 0},
        {interval(0x1p-500) * interval(0x1p-400), 0x1p-900},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.result.lo, c.want) << bounds_text(c.result);
        EXPECT_EQ(c.result.hi, c.want) << bounds_text(c.result);
    }
}

TEST_P(IntervalArithmetic, InfiniteBoundsNeverGiveNaN)
{
    // Products and quotients of bounds may meet 0 times infinity or infinity over infinity, which
    // must not surface as NaN. For [0, 1] * [1, inf] the corner 0 * inf counts as 0, giving [0,
    // inf]. For [1, 2] / [1, inf] the lower bound is 1 / inf = 0 and the upper 2 / 1 = 2. An
    // overflowing sum keeps DBL_MAX as its lower bound, since the true value is finite but larger.
    struct Case {
        interval result, want;
    } const cases[] = {
        {interval(0, 1) * interval(1, inf), interval(0, inf)},
        {interval(-1, 0) * interval(-inf, inf), interval(-inf, inf)},
        {interval(-inf) + interval(inf), interval(-inf, inf)},
        {interval(inf) - interval(inf), interval(-inf, inf)},
        {interval(1, 2) / interval(1, inf), interval(0, 2)},
        {interval(1, inf) / interval(2, inf), interval(0, inf)},
        {interval(DBL_MAX) + interval(DBL_MAX), interval(DBL_MAX, inf)},
        {interval(-DBL_MAX) * interval(2), interval(-inf, -DBL_MAX)},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.result.lo, c.want.lo) << bounds_text(c.result);
        EXPECT_EQ(c.result.hi, c.want.hi) << bounds_text(c.result);
    }
}

TEST_P(IntervalArithmetic, DivisorsHoldingZero)
{
    // With zero at one end of the divisor, the result is a half-line if the numerator keeps one
    // sign: [1, 2] / [0, 4] starts at 1/4 = 0.25 and has no upper limit. With zero inside the
    // divisor, or a numerator that has both signs, the quotient reaches both infinities. A zero
    // numerator stays zero as long as the divisor holds something besides zero.
    struct Case {
        interval a, b, want;
    } const cases[] = {
        {interval(1, 2), interval(0, 4), interval(0.25, inf)},
        {interval(0, 2), interval(0, 4), interval(0, inf)},
        {interval(-2, -1), interval(0, 4), interval(-inf, -0.25)},
        {interval(1, 2), interval(-4, 0), interval(-inf, -0.25)},
        {interval(-2, -1), interval(-4, 0), interval(0.25, inf)},
        {interval(-1, 2), interval(0, 4), interval(-inf, inf)},
        {interval(1, 2), interval(-1, 1), interval(-inf, inf)},
        {interval(0.0), interval(-1, 1), interval(0.0)},
        // The identically vanishing divisor gives the whole line.
        {interval(1, 2), interval(0.0), interval(-inf, inf)},
        {interval(0.0), interval(0.0), interval(-inf, inf)},
    };
    for (auto const& c : cases) {
        interval r = c.a / c.b;
        EXPECT_EQ(r.lo, c.want.lo) << bounds_text(c.a) << " / " << bounds_text(c.b) << " = " << bounds_text(r);
        EXPECT_EQ(r.hi, c.want.hi) << bounds_text(c.a) << " / " << bounds_text(c.b) << " = " << bounds_text(r);
    }
}

TEST_P(IntervalArithmetic, EmptyOperandGivesEmpty)
{
    for (auto const& op : operations) {
        EXPECT_TRUE(op.on_intervals(interval::empty(), interval(1, 2)).is_empty()) << op.name;
        EXPECT_TRUE(op.on_intervals(interval(1, 2), interval::empty()).is_empty()) << op.name;
        // Emptiness takes precedence over the rule for a zero divisor, which would otherwise give
        // the whole line.
        EXPECT_TRUE(op.on_intervals(interval::empty(), interval(0.0)).is_empty()) << op.name;
    }
}

TEST_P(IntervalArithmetic, DoubleOperandsAndCompoundForms)
{
    interval third = 1.0 / interval(3);
    EXPECT_TRUE(zeph::test::encloses(third, mpfr_real(1.0) / mpfr_real(3.0)));
    // 1/3 is not a double, so the tightest bounds are two neighbouring doubles.
    EXPECT_EQ(third.hi, std::nextafter(third.lo, inf));
    interval x(1, 2);
    // The bounds go from [1, 2] to [2, 3], then [1.5, 2.5], [3, 5] and finally about [0.6, 1].
    x += 1.0;
    x -= interval(0.5);
    x *= 2.0;
    x /= interval(5);
    // Equality holds because the double nearest to 0.6 lies just below it, so it is also 3/5
    // rounded down.
    EXPECT_EQ(x.lo, 0.6 - 0.0) << bounds_text(x);
    EXPECT_TRUE(zeph::test::encloses(x, (mpfr_real(2.5) * mpfr_real(2.0)) / mpfr_real(5.0)));
    EXPECT_TRUE((interval(2) * 3.0).lo == 6 && (3.0 - interval(2)).hi == 1);
}

// A coefficient times an interval takes its own path; it must give exactly
// the product with the coefficient's point interval.
TEST_P(IntervalArithmetic, CoefficientTimesIntervalEqualsThePointProduct)
{
    std::mt19937_64 rng(7);
    // Includes both zeros, the units, subnormals, the largest doubles, infinities and NaN, the
    // values for which a shortcut based on the sign of the coefficient is most likely to go
    // astray.
    std::vector<double> coefficients = {0.0, -0.0, 1.0, -1.0, 3.0, -1e-310, 5e-324, DBL_MAX, -DBL_MAX, inf, -inf,
                                        std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 200; ++i) coefficients.push_back(zeph::test::random_interval(rng).lo);
    std::vector<interval> operands = special_intervals;
    operands.push_back(interval::empty());
    for (int i = 0; i < 200; ++i) operands.push_back(zeph::test::random_interval(rng));
    for (double c : coefficients) {
        for (interval const& x : operands) {
            // The general product is the reference, and both operand orders are compared with it.
            // Bounds must match exactly, so a merely wider enclosure fails.
            interval const expected = zeph::detail::multiply_kernel(interval(c), x);
            for (interval const& got : {c * x, x * c}) {
                // Empty results are compared by is_empty(), not by their bounds, which need not be
                // comparable numbers.
                if (expected.is_empty()) {
                    EXPECT_TRUE(got.is_empty()) << c << " * " << bounds_text(x);
                } else {
                    EXPECT_TRUE(got.lo == expected.lo && got.hi == expected.hi)
                        << c << " * " << bounds_text(x) << " = " << bounds_text(got) << ", not " << bounds_text(expected);
                }
            }
        }
    }
}

// A sum of scaled terms in one call gives exactly the fold of the operators
// it stands for, and the scaled terms exactly the operator's products, term
// by term, whether the sum reads its terms in place or through an index
// (repeats allowed), with zero, unit, infinite and NaN coefficients and
// empty, infinite and overflowing terms among them.
TEST_P(IntervalArithmetic, SumOfTermsIsTheFoldOfTheOperators)
{
    std::mt19937_64 rng(8);
    std::vector<double> coefficients = {0.0, 1.0, 1.0, -1.0, 3.0, 5e-324, DBL_MAX, -DBL_MAX, inf,
                                        std::numeric_limits<double>::quiet_NaN()};
    std::vector<interval> values = special_intervals;
    values.push_back(interval::empty());
    for (int i = 0; i < 40; ++i) values.push_back(zeph::test::random_interval(rng));
    auto same = [](interval const& a, interval const& b) {
        return (a.is_empty() && b.is_empty()) || (a.lo == b.lo && a.hi == b.hi);
    };
    for (int trial = 0; trial < 3000; ++trial) {
        // Between 0 and 11 terms. With none, the sum must return start, and the data pointers of
        // the empty vectors may then be null.
        std::size_t const k = rng() % 12;
        // Mostly ordinary terms, so that most sums stay finite and non-empty.
        bool const plain = trial % 2 == 0;
        std::vector<double> c(k);
        std::vector<unsigned> index(k);
        for (std::size_t i = 0; i < k; ++i) {
            c[i] = plain ? zeph::test::random_interval(rng).lo : coefficients[rng() % coefficients.size()];
            // The values are the 14 special intervals, the empty one at position 14 and 40 random
            // ones, so plain trials draw from positions 15 to 54 only. The other trials draw from
            // the whole list.
            index[i] = plain ? static_cast<unsigned>(special_intervals.size() + 1 + rng() % 40)
                             : static_cast<unsigned>(rng() % values.size());
        }
        interval const start = trial % 3 == 0 ? interval(0.0) : zeph::test::random_interval(rng);
        interval fold = start;
        for (std::size_t i = 0; i < k; ++i) {
            interval const& x = values[index[i]];
            // A coefficient of 1 adds the term as it is, without a multiplication. Terms are added
            // from left to right, and that order is part of the result because each addition
            // rounds outward.
            fold = fold + (c[i] == 1.0 ? x : c[i] * x);
        }
        // Term i is c[i] times values[index[i]], and an index may occur more than once. The result
        // must equal the fold bound for bound.
        interval const through_index = zeph::sum_of_terms(start, c.data(), k, values.data(), index.data());
        EXPECT_TRUE(same(through_index, fold)) << bounds_text(through_index) << " != " << bounds_text(fold);
        std::vector<interval> in_place;
        // Copies the selected terms next to each other, so the overload without an index gets the
        // same terms in the same order.
        for (unsigned i : index) in_place.push_back(values[i]);
        interval const read_in_place = zeph::sum_of_terms(start, c.data(), k, in_place.data());
        EXPECT_TRUE(same(read_in_place, fold)) << bounds_text(read_in_place) << " != " << bounds_text(fold);
        std::vector<interval> terms(k);
        // Writes k products into the caller's array, which must already have room for them.
        zeph::scaled_terms(c.data(), k, in_place.data(), terms.data());
        for (std::size_t i = 0; i < k; ++i) {
            interval const expected = c[i] == 1.0 ? in_place[i] : c[i] * in_place[i];
            EXPECT_TRUE(same(terms[i], expected)) << c[i] << " * " << bounds_text(in_place[i]);
        }
    }
}
