// Interval output: format, special words, precision, and bounds that are
// rounded outward so the printed interval still contains the computed one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "platform/core/interval.hpp"
#include "tests/support/mpfr_real.hpp"

using zeph::interval;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

std::string printed(interval const& x)
{
    std::ostringstream s;
    s << x;
    return s.str();
}

// Restores the output precision a test changed.
struct precision_guard {
    // The precision is shared by all intervals, so the guard must be created before a test sets
    // its own value. The destructor also runs when a failed ASSERT leaves the test early.
    int saved = interval::precision();
    ~precision_guard() { interval::precision(saved); }
};

// Exact value of a printed decimal bound.
zeph::test::mpfr_real parse(std::string const& text)
{
    zeph::test::mpfr_real v;
    // MPFR also reads signed infinities, so unbounded intervals need no special case.
    mpfr_set_str(v.get(), text.c_str(), 10, MPFR_RNDN);
    return v;
}

}  // namespace

TEST(IntervalOutput, FormatAndWords)
{
    precision_guard guard;
    interval::precision(8);
    // Each bound is rounded away from the interval's inside: 1/3 prints as two different decimals
    // around it, and -DBL_MAX as an upper bound moves towards zero.
    struct Case {
        interval x;
        char const* want;
    } const cases[] = {
        {interval(1, 2), "[1, 2]"},
        {interval(-0.5, 2.25), "[-0.5, 2.25]"},
        {interval::empty(), "[empty]"},
        {interval(-inf, inf), "[-inf, +inf]"},
        {interval(3, inf), "[3, +inf]"},
        {interval(-inf), "[-inf, -1.7976931e+308]"},
        {interval(1.0 / 3.0), "[0.33333333, 0.33333334]"},
    };
    for (auto const& c : cases) EXPECT_EQ(printed(c.x), c.want);
}

TEST(IntervalOutput, PrecisionSetsDigitsAndReturnsThePrevious)
{
    precision_guard guard;
    interval::precision(8);
    // Setting returns the old value, 8, and the call without an argument reads the new one.
    EXPECT_EQ(interval::precision(3), 8);
    EXPECT_EQ(interval::precision(), 3);
    EXPECT_EQ(printed(interval(3.14159, 3.14159)), "[3.14, 3.15]");
}

TEST(IntervalOutput, PrintedBoundsEncloseTheInterval)
{
    precision_guard guard;
    std::mt19937_64 rng(7);
    for (int digits : {1, 3, 8, 17}) {
        interval::precision(digits);
        for (int i = 0; i < 2000; ++i) {
            interval x = zeph::test::random_interval(rng);
            std::string text = printed(x);
            auto comma = text.find(", ");
            // Stops before a missing separator would make the substring positions below
            // meaningless.
            ASSERT_TRUE(text.front() == '[' && text.back() == ']' && comma != std::string::npos) << text;
            auto lo = parse(text.substr(1, comma - 1));
            // For "[1, 2]" the comma is at 2 and the size is 6, so the lower text is one character
            // from position 1 and the upper is 6 - 2 - 3 = 1 character from position 4.
            auto hi = parse(text.substr(comma + 2, text.size() - comma - 3));
            // The parsed decimal is compared with the stored double, not with another rounded
            // text.
            EXPECT_LE(mpfr_cmp_d(lo.get(), x.lo), 0) << text << " lo " << x.lo;
            EXPECT_GE(mpfr_cmp_d(hi.get(), x.hi), 0) << text << " hi " << x.hi;
        }
    }
}
