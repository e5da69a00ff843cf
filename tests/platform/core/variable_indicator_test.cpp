#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "api/exceptions.hpp"
#include "api/variable_indicator.hpp"

using zeph::variable_indicator;
using vars = std::vector<unsigned>;

TEST(VariableIndicator, SetFillsTheBitsOfAHalfOpenRange) {
  const struct {
    int n, from, to;
    vars expected;
  } cases[] = {
      {64, 5, 5, {}},
      {64, 7, 3, {}},
      {64, 0, 3, {0, 1, 2}},
      {64, 30, 34, {30, 31, 32, 33}},
      {96, 31, 33, {31, 32}},
      {5, 4, 5, {4}},
      {33, 32, 33, {32}},                          // the room is counted in whole words
      {200000, 199998, 200000, {199998, 199999}},  // high numbers alone
  };
  for (const auto& c : cases) {
    variable_indicator v(c.n);
    v.set(c.from, c.to);
    EXPECT_EQ(v.variables(), c.expected) << c.from << ".." << c.to;
    for (int k : {c.from - 1, c.from, c.to - 1, c.to, 0, c.n - 1})
      EXPECT_EQ(v.test(k), c.from <= k && k < c.to) << k;
  }
  variable_indicator dense(96);
  dense.set(1, 95);
  EXPECT_EQ(dense.variables().size(), 94u);
  for (int k = 0; k < 96; ++k) EXPECT_EQ(dense.test(k), 1 <= k && k < 95) << k;
  variable_indicator none(0);
  none.set(5, 5);  // an empty range is no error even without room
  EXPECT_TRUE(none.variables().empty());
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
  EXPECT_EQ(v.variables(), vars{63});  // a refused range sets nothing
  EXPECT_FALSE(v.test(64));
  EXPECT_FALSE(v.test(-1));
  // Room grows with a union, and only then.
  variable_indicator big(1000);
  big.set(999, 1000);
  EXPECT_THROW(v.set(999, 1000), zeph::api_exception);
  v |= big;
  v.set(998, 999);
  EXPECT_EQ(v.variables(), (vars{63, 998, 999}));
}

// Union and intersection against a plain set model, over sparse, dense and
// high variable numbers, in the orders a parent gathers its children.
TEST(VariableIndicator, UnionAndIntersectionAgreeWithSets) {
  const int n = 100000;
  const std::vector<std::vector<int>> groups = {
      {},           {3},           {n - 1},      {0, 31, 32, 63},         {40},
      {5, n - 40},  {64, 65, 66},  {1000, 2000}, {n - 33, n - 32, n - 31}, {31},
  };
  auto indicator_of = [&](const std::vector<int>& g) {
    variable_indicator v(n);
    for (int k : g) v.set(k, k + 1);
    return v;
  };
  for (const auto& ga : groups)
    for (const auto& gb : groups) {
      const variable_indicator a = indicator_of(ga), b = indicator_of(gb);
      std::set<unsigned> sa(ga.begin(), ga.end()), sb(gb.begin(), gb.end()), su = sa;
      su.insert(sb.begin(), sb.end());
      bool meet = false;
      for (unsigned k : sa) meet = meet || sb.count(k) != 0;
      EXPECT_EQ(a.intersects(b), meet);
      EXPECT_EQ(b.intersects(a), meet);
      variable_indicator u = a;
      u |= b;
      EXPECT_EQ(u.variables(), vars(su.begin(), su.end()));
    }
  // A wide range against single variables: looked up, not walked.
  variable_indicator all(n), one(n);
  all.set(0, n);
  one.set(n / 2, n / 2 + 1);
  EXPECT_TRUE(all.intersects(one));
  EXPECT_TRUE(one.intersects(all));
  variable_indicator gathered(0);
  for (int k = n - 1; k >= 0; k -= 7) gathered |= indicator_of({k});  // children from the back
  for (int k = 0; k < n; k += 3) gathered |= indicator_of({k});       // and from the front
  int expected = 0;
  for (int k = 0; k < n; ++k) expected += ((n - 1 - k) % 7 == 0 || k % 3 == 0);
  EXPECT_EQ(gathered.variables().size(), static_cast<std::size_t>(expected));
  EXPECT_TRUE(gathered.test(n - 1) && gathered.test(0) && !gathered.test(1));
}
