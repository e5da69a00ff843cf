#include <gtest/gtest.h>

#include <vector>

#include "api/exceptions.hpp"
#include "api/variable_indicator.hpp"

using zeph::variable_indicator;
using words = std::vector<variable_indicator::word>;

TEST(VariableIndicator, SetFillsTheBitsOfAHalfOpenRange) {
  EXPECT_TRUE(variable_indicator(0).words().empty());
  EXPECT_EQ(variable_indicator(33).words().size(), 2u);

  const struct {
    int n, from, to;
    words expected;
  } cases[] = {
      {64, 5, 5, {0, 0}},
      {64, 7, 3, {0, 0}},
      {64, 0, 32, {0xFFFFFFFFu, 0}},
      {64, 30, 34, {0xC0000000u, 0x3u}},
      {96, 1, 95, {0xFFFFFFFEu, 0xFFFFFFFFu, 0x7FFFFFFFu}},
      {5, 0, 5, {0x1Fu}},
  };
  for (const auto& c : cases) {
    variable_indicator v(c.n);
    v.set(c.from, c.to);
    EXPECT_EQ(v.words(), c.expected) << c.from << ".." << c.to;
    for (int k = 0; k < c.n; ++k) EXPECT_EQ(v.test(k), c.from <= k && k < c.to) << k;
  }
  variable_indicator none(0);
  none.set(5, 5);  // an empty range is no error even without words
  EXPECT_TRUE(none.words().empty());
}

TEST(VariableIndicator, RangesOutsideTheWordsAreRefused) {
  EXPECT_THROW(variable_indicator(-1), zeph::api_exception);
  variable_indicator v(40);  // two words: variables 0 to 63
  v.set(63, 64);
  EXPECT_THROW(v.set(60, 65), zeph::api_exception);
  EXPECT_THROW(v.set(-1, 2), zeph::api_exception);
  try {
    v.set(0, 65);
    ADD_FAILURE() << "no exception";
  } catch (const zeph::api_exception& e) {
    EXPECT_EQ(e.type(), zeph::api_data_error);
  }
  EXPECT_EQ(v.words(), (words{0, 0x80000000u}));
  EXPECT_FALSE(v.test(64));
  EXPECT_FALSE(v.test(-1));
}

TEST(VariableIndicator, IntersectionAndUnionOverTheCommonWords) {
  variable_indicator a(64), b(32);
  a.set(40, 41);
  b.set(3, 4);
  EXPECT_FALSE(a.intersects(b));
  a |= b;
  EXPECT_TRUE(a.test(3) && a.test(40));
  EXPECT_TRUE(a.intersects(b));
  b |= a;  // grows to the longer one
  EXPECT_EQ(b.words(), a.words());
}
