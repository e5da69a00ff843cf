// The ranking sort against std::stable_sort: the same multiset of (score,
// index) pairs in descending score order, stable up to 16 elements, and
// scores that are not numbers kept, after all numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engines/brindle/interval_inference_sort.hpp"

namespace zeph_im {
namespace {

struct scored {
  std::vector<double> scores;
  std::vector<unsigned> indices;
};

scored random_scores(std::mt19937& rng, std::size_t n, int distinct) {
  std::uniform_int_distribution<int> pick(0, distinct - 1);
  scored s;
  for (std::size_t i = 0; i < n; ++i) {
    s.scores.push_back(pick(rng) * 0.25);
    s.indices.push_back(static_cast<unsigned>(i));
  }
  return s;
}

// Sorted by the ranking order with std::stable_sort on (score, index) pairs.
scored reference(scored const& s) {
  std::vector<std::size_t> order(s.scores.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return score_ranks_before(s.scores[a], s.scores[b]);
  });
  scored r;
  for (std::size_t i : order) {
    r.scores.push_back(s.scores[i]);
    r.indices.push_back(s.indices[i]);
  }
  return r;
}

void expect_same_scores(std::vector<double> const& a, std::vector<double> const& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(std::isnan(a[i]) && std::isnan(b[i]))) {
      EXPECT_EQ(a[i], b[i]) << "position " << i;
    }
}

TEST(pair_sort, agrees_with_stable_sort_and_moves_indices_along) {
  std::mt19937 rng(7);
  for (std::size_t n = 1; n <= 200; ++n)
    for (int distinct : {2, 5, 1000}) {
      scored const original = random_scores(rng, n, distinct);
      scored s = original;
      pair_sort(s.scores, s.indices, score_ranks_before);
      scored const want = reference(original);
      expect_same_scores(s.scores, want.scores);
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(s.scores[i], original.scores[s.indices[i]]);
      if (n <= 16) {
        EXPECT_EQ(s.indices, want.indices) << "n = " << n;
      }
      std::vector<unsigned> seen = s.indices;
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen, original.indices);
    }
}

// Long runs of equal scores drive the partition into its worst case, where
// the depth limit hands over to the heap sort.
TEST(pair_sort, sorted_and_reversed_inputs_and_all_equal) {
  for (std::size_t n : {17u, 64u, 200u, 1000u}) {
    for (int shape = 0; shape < 3; ++shape) {
      scored s;
      for (std::size_t i = 0; i < n; ++i) {
        s.scores.push_back(shape == 0 ? double(i) : shape == 1 ? -double(i) : 1.0);
        s.indices.push_back(static_cast<unsigned>(i));
      }
      scored const want = reference(s);
      pair_sort(s.scores, s.indices, score_ranks_before);
      expect_same_scores(s.scores, want.scores);
    }
  }
}

// With greater-than alone a NaN pivot stops neither scan and the unchecked
// scans run past the array; the ranking order keeps the NaNs, last.
TEST(pair_sort, scores_that_are_not_numbers_rank_last) {
  std::mt19937 rng(11);
  for (std::size_t n : {17u, 18u, 40u, 200u}) {
    for (int trial = 0; trial < 20; ++trial) {
      scored s = random_scores(rng, n, 7);
      std::uniform_int_distribution<std::size_t> where(0, n - 1);
      std::size_t const nans = 1 + trial % 5;
      for (std::size_t k = 0; k < nans; ++k) s.scores[where(rng)] = NAN;
      std::size_t const nan_count = std::count_if(s.scores.begin(), s.scores.end(),
                                                  [](double v) { return std::isnan(v); });
      scored const want = reference(s);
      pair_sort(s.scores, s.indices, score_ranks_before);
      expect_same_scores(s.scores, want.scores);
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(std::isnan(s.scores[i]), i >= n - nan_count);
    }
  }
}

TEST(partial_pair_sort, keeps_the_best_in_order_and_refuses_unequal_lengths) {
  std::vector<double> v{3, 9, 1, 7, 5, 8};
  std::vector<unsigned> x{0, 1, 2, 3, 4, 5};
  EXPECT_TRUE(partial_pair_sort(v.begin(), v.begin() + 3, v.end(), x.begin(), x.end(), score_ranks_before));
  EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 3), (std::vector<double>{9, 8, 7}));
  EXPECT_EQ(std::vector<unsigned>(x.begin(), x.begin() + 3), (std::vector<unsigned>{1, 5, 3}));

  std::vector<double> w{1, 2};
  std::vector<unsigned> y{0};
  EXPECT_FALSE(partial_pair_sort(w.begin(), w.end(), w.end(), y.begin(), y.end(), score_ranks_before));
  EXPECT_EQ(w, (std::vector<double>{1, 2}));
}

}  // namespace
}  // namespace zeph_im
