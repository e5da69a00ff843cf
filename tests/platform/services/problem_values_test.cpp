// The values and ranges reports show for the problem's variables: where a
// variable is carried as an offset from an anchor, the printed value must be
// anchor + offset exactly (checked in high precision) and the range must
// hold every such value.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/core/model.hpp"
#include "platform/services/problem_values.hpp"
#include "tests/support/mpfr_real.hpp"

namespace {

using zeph::test::mpfr_real;

// mpfr_set_str returns 0 only if the whole text is a valid number, so stray characters in a
// printed value fail here.
mpfr_real read(std::string const& text) {
  mpfr_real r;
  EXPECT_EQ(mpfr_set_str(r.get(), text.c_str(), 10, MPFR_RNDN), 0) << text;
  return r;
}

TEST(ProblemValues, ASumOfTwoDoublesIsWrittenWithEveryDigit) {
  // Many of these sums fit no double. 9007199254740992 is 2^53, where doubles begin to lie 2
  // apart, so adding 1 in double arithmetic gives 2^53 again. 1e300 + 1e-300 needs digits some 600
  // places apart. Others cancel to zero or have parts of opposite sign.
  std::vector<std::pair<double, double>> pairs = {
      {9007199254740992.0, 1.0},  {9007199254740992.0, -1.0},  {-9007199254740992.0, 1.0},
      {9007199254740992.0, 0.1},  {1e16, -0.5},                {0.0, 0.0},
      {-0.0, 0.0},                {1.0, -1.0},                 {1e300, 1e-300},
      {-1e300, 4.9e-324},         {0.5, 0.25},                 {-2.0, -0.75},
      {1.7976931348623157e308, -1e292}};
  // The fixed seed gives the same pairs on each run.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 300; ++i)
    pairs.emplace_back(zeph::test::random_double(rng), zeph::test::random_double(rng));
  for (auto const& [a, b] : pairs) {
    std::string const text = zeph_rm::exact_sum_decimal(a, b);
    mpfr_real const printed = read(text);
    mpfr_real const exact = mpfr_real(a) + mpfr_real(b);
    EXPECT_TRUE(mpfr_equal_p(printed.get(), exact.get())) << a << " + " << b << " printed " << text;
    // The form is checked besides the value: no plus sign, no needless leading zero and no point
    // without digits after it.
    EXPECT_NE(text.front(), '+');
    EXPECT_FALSE(text.size() > 1 && text[0] == '0' && text[1] != '.') << text;
    EXPECT_NE(text.back(), '.') << text;
  }
}

TEST(ProblemValues, AnAnchoredVariableShowsTheProblemsValueAndRange) {
  zeph::model m;
  m.add_variable("x", zeph::interval(-2.0, 8.0));
  m.add_variable("z", zeph::interval(0.0, 1.0));
  // x now stands for 2^53 plus an offset, and its range [-2, 8] is that of the offset.
  m.set_anchor(0, 9007199254740992.0);
  EXPECT_EQ(zeph_rm::problem_value(m, 0, 1.0), "9007199254740993");
  EXPECT_EQ(zeph_rm::problem_value(m, 0, 2.0), "9007199254740994");
  EXPECT_EQ(zeph_rm::problem_value(m, 0, 0.5), "9007199254740992.5");
  // Without an anchor the value is the double itself, here 0.1 to 17 significant digits.
  EXPECT_EQ(zeph_rm::problem_value(m, 1, 0.1), "0.10000000000000001");
  // The exact range is [2^53 + 1, 2^53 + 3], and neither end is a double. Rounding to nearest
  // could cut an end off, so the ends must go outward, to 2^53 and 2^53 + 4 at the tightest.
  zeph::interval const r = zeph_rm::problem_range(m, 0, zeph::interval(1.0, 3.0));
  for (char const* v : {"9007199254740993", "9007199254740995"})
    EXPECT_TRUE(zeph::test::encloses(r, read(v))) << v;
  EXPECT_EQ(zeph_rm::problem_range(m, 1, zeph::interval(0.25, 0.5)).inf(), 0.25);
}

}  // namespace
