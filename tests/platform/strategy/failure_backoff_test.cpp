// The back-off of a step that failed: it thins out a run of failures
// without ever stopping the step, and a success restores every chance.

#include <gtest/gtest.h>

#include <vector>

#include "platform/strategy/failure_backoff.hpp"

namespace {

// Offers chances on which the step always fails; answers the gaps (chances
// passed over) between the tries.
std::vector<int> gaps_while_failing(zeph_im::failure_backoff& b, int chances) {
  std::vector<int> gaps;
  int passed = 0;
  for (int i = 0; i < chances; ++i) {
    if (!b.due()) {
      ++passed;
      continue;
    }
    gaps.push_back(passed);
    passed = 0;
    b.failed();
  }
  return gaps;
}

TEST(FailureBackoff, GapsDoubleAfterFreeFailuresUpToACap) {
  // The schedule of the centre proofs and the relaxation LPs, and a
  // shorter one.
  struct {
    unsigned free_failures, doublings;
    std::vector<int> start;
    int cap;
  } const cases[] = {{4, 5, {0, 0, 0, 0, 1, 3, 7, 15, 31, 63}, 63}, {1, 2, {0, 1, 3, 7, 7}, 7}};
  for (auto const& c : cases) {
    zeph_im::failure_backoff b{c.free_failures, c.doublings};
    std::vector<int> const gaps = gaps_while_failing(b, 1000);
    ASSERT_GT(gaps.size(), c.start.size());
    EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + static_cast<long>(c.start.size())), c.start);
    // A long run of failures still tries the step once in every cap + 1.
    for (std::size_t i = c.start.size(); i < gaps.size(); ++i) EXPECT_EQ(gaps[i], c.cap) << c.free_failures << ' ' << i;
  }
}

TEST(FailureBackoff, SuccessGivesEveryChanceAgain) {
  zeph_im::failure_backoff b{4, 5};
  gaps_while_failing(b, 500);
  while (!b.due()) {
  }
  b.succeeded();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(b.due());
    b.failed();
  }
  EXPECT_TRUE(b.due());
}

}  // namespace
