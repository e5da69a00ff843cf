/*
 * Checks the colouring that lets a sparse symmetric matrix be recovered from few matrix-vector
 * products. The colouring takes a pattern and fills two parallel lists: groups of variables, and
 * for each group a map telling which entries its product supplies. The main check plays the
 * consumer: it gives the pattern random values, forms one product per group, reads the entries
 * back through the maps and compares them exactly. Other tests bound the number of groups, stop
 * the work through a polled check and pass a pattern of the wrong size.
 */
#include "platform/core/hess_coloring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "api/exceptions.hpp"

namespace {

using groups_t = std::vector<std::vector<unsigned>>;
using maps_t = std::vector<linalg::sparse_vector<unsigned>>;

struct colouring {
  groups_t groups;
  maps_t maps;
};

// Marks both (r, c) and (c, r), so callers need to list only one triangle.
colouring colour(int n, const std::set<std::pair<int, int>>& entries) {
  linalg::matrix<int> pattern(n, n);
  for (auto [r, c] : entries) {
    pattern(r, c) = 1;
    pattern(c, r) = 1;
  }
  colouring result;
  zeph::hess_star_color1(n, pattern, result.groups, result.maps);
  return result;
}

// Recovers a symmetric matrix with the given entries from one product per
// colour group, reading the products as the maps say, and checks that every
// entry comes back exactly. This is what the engine's sparse Hessian relies on.
void expect_recovers(int n, const std::set<std::pair<int, int>>& entries, std::mt19937& rng) {
  std::map<std::pair<int, int>, double> H;
  // Values from 1 up to 2 cannot cancel: a product row that mixes two entries sums to at least 2
  // and cannot pass for a single one.
  std::uniform_real_distribution<double> value(1.0, 2.0);
  for (auto [r, c] : entries) H[{r, c}] = H[{c, r}] = value(rng);
  for (int i = 0; i < n; ++i)
    if (!H.count({i, i})) H[{i, i}] = 0.0;

  const colouring col = colour(n, entries);
  ASSERT_EQ(col.maps.size(), col.groups.size());
  // Inverts the groups and checks that they partition the variables: none in two groups, none left
  // out.
  std::vector<int> group_of(n, -1);
  for (unsigned q = 0; q < col.groups.size(); ++q)
    for (unsigned v : col.groups[q]) {
      ASSERT_EQ(group_of[v], -1) << "variable in two groups";
      group_of[v] = static_cast<int>(q);
    }
  for (int v = 0; v < n; ++v) ASSERT_NE(group_of[v], -1) << "variable " << v << " uncoloured";

  std::map<std::pair<int, int>, double> S;
  for (unsigned q = 0; q < col.groups.size(); ++q) {
    // The product of H with the vector that is 1 on the variables of group q and 0 elsewhere; each
    // row sums its entries in those columns.
    std::vector<double> product(n, 0.0);
    for (auto [rc, h] : H)
      if (group_of[rc.second] == static_cast<int>(q)) product[rc.first] += h;
    const auto& m = col.maps[q];
    for (std::size_t k = 0; k < m.indices().size(); ++k) {
      // The index is the row and the value is the column counted from one. Index 2 with value 1
      // therefore reads product[2] as entry (2, 0), which symmetry also gives to (0, 2).
      const int r = m.indices()[k], c = static_cast<int>(m.values()[k]) - 1;
      if (!S.count({r, c})) S[{r, c}] = S[{c, r}] = product[r];
    }
  }
  for (auto [rc, h] : H)
    if (h != 0.0) {
      // Exact equality is right because a recoverable entry stands alone in its row of the
      // product, so no rounding occurs. An entry the maps left out appears in S as 0 and fails.
      EXPECT_EQ(S[rc], h) << "entry (" << rc.first << ", " << rc.second << ")";
    }
}

TEST(HessColoring, RandomPatternsAreRecoveredExactly) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + trial % 25;
    // The density runs from 0.02 to 0.32 in seven steps while n runs from 1 to 25, so nearly
    // diagonal and fairly dense patterns both occur.
    std::bernoulli_distribution edge(0.02 + 0.3 * (trial % 7) / 6.0);
    std::set<std::pair<int, int>> entries;
    for (int r = 0; r < n; ++r) {
      entries.insert({r, r});
      for (int c = 0; c < r; ++c)
        if (edge(rng)) entries.insert({r, c});
    }
    expect_recovers(n, entries, rng);
  }
}

TEST(HessColoring, FewColoursForTypicalStructures) {
  const int n = 12;
  std::set<std::pair<int, int>> diagonal, tridiagonal, arrow;
  for (int i = 0; i < n; ++i) {
    diagonal.insert({i, i});
    tridiagonal.insert({i, i});
    arrow.insert({i, i});
    if (i > 0) {
      tridiagonal.insert({i, i - 1});
      arrow.insert({i, 0});
    }
  }
  // Columns of a diagonal matrix share no row, so one group is enough. In the arrow, variable 0
  // meets all the others and needs its own group, while the other eleven can share one.
  EXPECT_EQ(colour(n, diagonal).groups.size(), 1u);
  EXPECT_LE(colour(n, tridiagonal).groups.size(), 3u);
  EXPECT_EQ(colour(n, arrow).groups.size(), 2u);
  std::mt19937 rng(3);
  expect_recovers(n, arrow, rng);
}

// A limit reached during the colouring must end it: the colouring asks the
// poll's check as it works, and the check's exception leaves it. A check
// that does not throw leaves the colouring as it is without one.
TEST(HessColoring, TheCheckIsAskedAndItsExceptionEndsTheColouring) {
  const int n = 400;
  linalg::matrix<int> pattern(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = std::max(0, r - 20); c <= std::min(n - 1, r + 20); ++c) pattern(r, c) = 1;
  groups_t plain_groups, polled_groups;
  maps_t plain_maps, polled_maps;
  zeph::hess_star_color1(n, pattern, plain_groups, plain_maps);
  unsigned checks = 0;
  zeph::hess_star_color1(n, pattern, polled_groups, polled_maps, zeph::load_poll([&checks] { ++checks; }));
  EXPECT_GT(checks, 1u);
  EXPECT_EQ(polled_groups, plain_groups);
  ASSERT_EQ(polled_maps.size(), plain_maps.size());
  for (std::size_t q = 0; q < plain_maps.size(); ++q) EXPECT_EQ(polled_maps[q].indices(), plain_maps[q].indices());

  struct limit_reached {};
  // Stops at the first check and at the last one of the full run. The count after the throw shows
  // that the check is not asked again, and reaching the last one relies on equal input being
  // polled equally often.
  for (unsigned stop_at : {1u, checks}) {
    unsigned asked = 0;
    auto const check = [&] {
      if (++asked == stop_at) throw limit_reached{};
    };
    EXPECT_THROW(zeph::hess_star_color1(n, pattern, polled_groups, polled_maps, zeph::load_poll(check)), limit_reached);
    EXPECT_EQ(asked, stop_at);
  }
}

TEST(HessColoring, PatternOfWrongSizeRaises) {
  groups_t g;
  maps_t m;
  // The matrix has two rows where three are required.
  EXPECT_THROW(zeph::hess_star_color1(3, linalg::matrix<int>(2, 3), g, m), zeph::api_exception);
}

}  // namespace
