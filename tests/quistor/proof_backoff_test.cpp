// The schedule of point proofs at box centres: it thins out a run of
// failures without ever stopping proofs, and a success restores them all.

#include <gtest/gtest.h>

#include <vector>

#include "quistor/proof_backoff.hpp"

namespace {

// Offers centres whose proofs all fail; answers the gaps (centres passed
// over) between the proofs tried.
std::vector<int> gaps_while_failing(zeph_im::proof_backoff& b, int centres) {
  std::vector<int> gaps;
  int passed = 0;
  for (int i = 0; i < centres; ++i) {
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

TEST(ProofBackoff, GapsDoubleAfterFreeFailuresUpToACap) {
  zeph_im::proof_backoff b;
  std::vector<int> const gaps = gaps_while_failing(b, 1000);
  std::vector<int> const start(gaps.begin(), gaps.begin() + 10);
  EXPECT_EQ(start, (std::vector<int>{0, 0, 0, 0, 1, 3, 7, 15, 31, 63}));
  // A long run of failures still tries one centre in every 64.
  for (std::size_t i = 10; i < gaps.size(); ++i) EXPECT_EQ(gaps[i], 63) << i;
}

TEST(ProofBackoff, SuccessTriesEveryCentreAgain) {
  zeph_im::proof_backoff b;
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
