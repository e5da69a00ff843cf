// The back-off of a step that failed: it thins out a run of failures
// without ever stopping the step, and a success restores every chance.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/strategy/failure_backoff.hpp"

namespace {

// Offers chances on which the step always fails, each failure worth the
// given chances; answers the gaps (chances passed over) between the tries.
std::vector<int> gaps_while_failing(zeph_im::failure_backoff& b, int chances, unsigned worth = 0) {
  std::vector<int> gaps;
  int passed = 0;
  for (int i = 0; i < chances; ++i) {
    if (!b.due()) {
      ++passed;
      continue;
    }
    gaps.push_back(passed);
    passed = 0;
    b.failed(worth);
  }
  return gaps;
}

TEST(FailureBackoff, GapsDoubleAfterFreeFailuresUpToACap) {
  // The schedule of the centre proofs and quistor's relaxation LPs, a
  // shorter one, and failures worth more chances than the cap (the gaps go
  // on doubling up to their worth) or fewer (the cap holds).
  struct {
    unsigned free_failures, doublings, worth;
    std::vector<int> start;
    int cap;
  } const cases[] = {{4, 5, 0, {0, 0, 0, 0, 1, 3, 7, 15, 31, 63}, 63},
                     {1, 2, 0, {0, 1, 3, 7, 7}, 7},
                     {4, 5, 1000, {0, 0, 0, 0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1000}, 1000},
                     {4, 5, 40, {0, 0, 0, 0, 1, 3, 7, 15, 31, 63}, 63},
                     {16, 5, 5000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3}, 5000}};
  for (auto const& c : cases) {
    zeph_im::failure_backoff b{c.free_failures, c.doublings};
    std::vector<int> const gaps = gaps_while_failing(b, 200000, c.worth);
    ASSERT_GT(gaps.size(), c.start.size() + 2);
    EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + static_cast<long>(c.start.size())), c.start);
    // A long run of failures still tries the step once in every cap + 1.
    std::size_t const at_cap = static_cast<std::size_t>(
        std::find(gaps.begin(), gaps.end(), c.cap) - gaps.begin());
    for (std::size_t i = at_cap; i < gaps.size(); ++i) EXPECT_EQ(gaps[i], c.cap) << c.worth << ' ' << i;
    EXPECT_LT(at_cap, gaps.size()) << c.worth;
  }
}

TEST(FailureBackoff, SuccessGivesEveryChanceAgain) {
  zeph_im::failure_backoff b{4, 5};
  EXPECT_EQ(b.failures_in_a_row(), gaps_while_failing(b, 500).size());
  while (!b.due()) {
  }
  b.succeeded();
  EXPECT_EQ(b.failures_in_a_row(), 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(b.due());
    b.failed();
  }
  EXPECT_TRUE(b.due());
}

}  // namespace
