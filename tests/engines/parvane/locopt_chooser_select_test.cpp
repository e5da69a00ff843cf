// The chooser's decision from features: categories, feature scaling,
// nearest rows, neighbour weights and scores, and the reference tables'
// shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "api/exceptions.hpp"
#include "engines/parvane/locopt_chooser_select.hpp"

namespace zeph_im {
namespace {

namespace t = locopt_tables;

// Class codes with objective type o, constraint type k and problem class p.
std::vector<int> codes(int o, int k, int p) { return {o, k, 0, p, 0, 0}; }

// The category depends on the three codes together, not on the problem class alone. Class 4 gives
// category 4 with objective type 1 and constraint type 2, but is refused with types 1 and 1; class
// 15 gives category 3 with types 3 and 0, but is refused with 1 and 1.
TEST(locopt_categorize, every_category_and_the_refusal) {
  struct row {
    int o, k, p, category;
  };
  for (row const& r : {row{1, 1, 5, 2}, row{1, 1, 10, 2}, row{4, 4, 7, 5}, row{0, 2, 0, 5}, row{2, 2, 8, 0},
                       row{1, 2, 12, 0}, row{3, 2, 11, 1}, row{2, 1, 0, 1}, row{1, 1, 3, 2}, row{1, 1, 9, 2},
                       row{1, 1, 19, 3}, row{0, 0, 20, 3}, row{3, 0, 15, 3}, row{2, 0, 16, 6}, row{1, 2, 4, 4},
                       row{3, 0, 4, 4}, row{2, 4, 2, 6}, row{1, 3, 2, 4}, row{2, 0, 14, 6}, row{1, 3, 18, 3},
                       row{0, 0, 1, 6}, row{4, 4, 6, 6}, row{0, 0, 13, 6}, row{1, 1, 17, 6}, row{1, 1, 21, 6}})
    EXPECT_EQ(categorize(codes(r.o, r.k, r.p)), r.category) << r.o << " " << r.k << " " << r.p;
  // The last two lie just outside the accepted classes 0 to 21. The others are classes that the
  // table above accepts with different types.
  for (auto const& c : {codes(1, 1, 2), codes(1, 1, 4), codes(1, 1, 15), codes(1, 2, 14), codes(1, 1, 22),
                        codes(1, 1, -1)}) {
    try {
      categorize(c);
      ADD_FAILURE() << "categorized problem class " << c[3];
    } catch (zeph::inference_engine_exception const& e) {
      EXPECT_STREQ(e.what(), "Locopt Chooser: categorize(): internal error; problem cannot be categorized!");
    }
  }
}

TEST(locopt_scaling, hand_computed_values) {
  std::vector<double> f{100, 1000, 0, 9, 99, 0.25, 0.16, 0};
  // Scaling works in place. Counts become log10 over the category's divisor, some after adding 1:
  // 100 gives 2 without the shift, 99 gives 2 with it. Features 5 and 6 are square roots instead,
  // so 0.25 gives 0.5 and 0.16 gives 0.4.
  scale_num_feat(f, 0);
  EXPECT_DOUBLE_EQ(f[0], 2 / 4.30103);
  EXPECT_DOUBLE_EQ(f[1], 3 / 4.65046);
  EXPECT_DOUBLE_EQ(f[2], 0);
  EXPECT_DOUBLE_EQ(f[3], 1 / 4.14616);
  EXPECT_DOUBLE_EQ(f[4], 2 / 3.10517);
  EXPECT_DOUBLE_EQ(f[5], 0.5);
  EXPECT_DOUBLE_EQ(f[6], 0.4);
  EXPECT_DOUBLE_EQ(f[7], 0);

  // Category 3 has divisor 0 for features 3, 4 and 7: they become 1; large
  // counts are clamped to 1.
  std::vector<double> g{1e9, 10, 3, 5, 5, 1, 0, 0};
  // log10(1e9) is 9, more than the divisor, hence the clamp to 1. Feature 7 is 0 here and still
  // becomes 1, so a zero divisor has to be handled before the division.
  scale_num_feat(g, 3);
  EXPECT_EQ(g[0], 1);
  EXPECT_DOUBLE_EQ(g[1], 1 / 5.02692);
  EXPECT_DOUBLE_EQ(g[2], std::log10(4.0) / 4.00004);
  EXPECT_EQ(g[3], 1);
  EXPECT_EQ(g[4], 1);
  EXPECT_EQ(g[7], 1);
  EXPECT_EQ(g[5], 1);
}

// A count of 0 without shift has the log -inf: it is clamped to 0, so
// distances stay finite.
TEST(locopt_scaling, zero_counts_are_clamped_to_zero) {
  std::vector<double> f(8, 0.0);
  scale_num_feat(f, 5);
  for (double v : f) EXPECT_EQ(v, 0.0);
  for (auto const& [d, r] : nearest_rows(f, 5)) EXPECT_TRUE(std::isfinite(d)) << r;
}

TEST(locopt_neighbours, five_nearest_rows_nearest_first) {
  // Row 0 of category 0 itself is at distance 0.
  std::vector<double> f(t::probs[0][0], t::probs[0][0] + t::feature_count);
  // Each result is a pair of distance and row number within the category, ordered by distance.
  auto const near = nearest_rows(f, 0);
  ASSERT_EQ(near.size(), 5u);
  // The features are copied from the table, so every difference is exactly 0 and the distance
  // needs no tolerance.
  EXPECT_EQ(near[0], std::make_pair(0.0, 0));
  for (std::size_t i = 1; i < near.size(); ++i) EXPECT_LE(near[i - 1].first, near[i].first);
  // No row left out is nearer than the fifth.
  double const w[8] = {1.0 / 6, 1.0 / 6, 1.0 / 9, 1.0 / 9, 1.0 / 9, 1.0 / 6, 1.0 / 6, 0};
  // Recomputes the distances independently of nearest_rows and checks every row that it left out.
  for (int r = 0; r < t::sizes[0]; ++r) {
    if (std::any_of(near.begin(), near.end(), [r](auto const& p) { return p.second == r; })) continue;
    double d = 0;
    // The distance is a weighted sum of squares without a root. The weights add up to 1 (four
    // times 1/6 and three times 1/9), and feature 7 has weight 0, so it does not influence which
    // rows are near.
    for (int k = 0; k < 8; ++k) d += w[k] * (t::probs[0][r][k] - f[static_cast<std::size_t>(k)]) * (t::probs[0][r][k] - f[static_cast<std::size_t>(k)]);
    // The small relative tolerance allows for the two sums being rounded in a different order.
    EXPECT_GE(d, near[4].first * (1 - 1e-12)) << r;
  }
}

TEST(locopt_neighbours, weights_follow_the_floored_distances) {
  // All distances are 0, so without the floor the weights would be 0/0. The row numbers are
  // shuffled to show that they play no part.
  auto const equal = neighbour_weights({{0, 3}, {0, 1}, {0, 4}, {0, 0}, {0, 2}});
  for (double w : equal) EXPECT_DOUBLE_EQ(w, 0.2);
  // Distances below 0.001 are raised to it, giving 0.001, 0.001, 0.001, 0.002 and 0.004. Each is
  // divided by the sum 0.009, which gives 1/9, 1/9, 1/9, 2/9 and 4/9.
  auto const w = neighbour_weights({{0, 0}, {0.0005, 1}, {0.001, 2}, {0.002, 3}, {0.004, 4}});
  std::vector<double> const expected{1.0 / 9, 1.0 / 9, 1.0 / 9, 2.0 / 9, 4.0 / 9};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(w[i], expected[i]);
}

TEST(locopt_scores, weights_and_ties) {
  double const est[3] = {40, 100, 70};
  // The score is a weighted mean in which the first estimate has weight 1. With weights 1 and 1 it
  // is (40 + 100 + 70) / 3 = 70; with 2 and 0 it is (40 + 2 * 100) / 3 = 80.
  EXPECT_DOUBLE_EQ(solver_score(est, 0, 0), 40);
  EXPECT_DOUBLE_EQ(solver_score(est, 1, 1), 70);
  EXPECT_DOUBLE_EQ(solver_score(est, 2, 0), 80);
  std::bitset<9> both;
  both[1] = both[2] = true;
  // The bitset marks the set-ups that may be chosen. A tie goes to the lower number.
  EXPECT_EQ(pick_best({0, 50, 50, 0, 0, 0, 0, 0, 0}, both), 1);
  EXPECT_EQ(pick_best({0, 50, 50.5, 0, 0, 0, 0, 0, 0}, both), 2);
  // The 99s belong to set-ups that are not marked and must be passed over, however high they are.
  EXPECT_EQ(pick_best({99, 10, 5, 99, 0, 0, 0, 0, 0}, both), 1);
  // With nothing marked the result is -1, which cannot be confused with a set-up number.
  EXPECT_EQ(pick_best({0, 0, 0, 0, 0, 0, 0, 0, 0}, std::bitset<9>()), -1);
}

TEST(locopt_tables, shape_and_exact_rows) {
  // The row counts are written out again here, so that a row lost or added in the tables is
  // noticed; they add up to the 1307 checked below.
  int const sizes[7] = {137, 290, 132, 218, 39, 352, 139};
  int total = 0;
  for (int c = 0; c < t::category_count; ++c) {
    EXPECT_EQ(t::sizes[c], sizes[c]);
    EXPECT_GE(t::measured[c], 0);
    EXPECT_LE(t::measured[c], t::sizes[c]);
    total += t::sizes[c];
    for (int r = 0; r < t::sizes[c]; ++r) {
      for (int k = 0; k < t::feature_count; ++k) {
        // Table rows must lie in the same range as the output of scale_num_feat, or the distances
        // between them would mean nothing.
        EXPECT_GE(t::probs[c][r][k], 0) << c << " " << r;
        EXPECT_LE(t::probs[c][r][k], 1) << c << " " << r;
      }
      for (int k = 0; k < t::score_count; ++k) {
        EXPECT_GE(t::solves[c][r][k], 0);
        EXPECT_LE(t::solves[c][r][k], 100);
      }
    }
  }
  EXPECT_EQ(total, 1307);
  double const prob_row[8] = {0.5345, 0.5972, 0.5747, 0.4824, 0.6469, 0.1319, 0.0999, 0.1984};
  double const solve_row[27] = {58.34, 100, 100, 77.45, 100, 100, 77.18, 100, 100, 74.11, 100, 100, 75.91, 100,
                                100,   69.82, 100, 100, 67.25, 0, 0, 83.37, 100, 100, 0, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(t::probs[0][0][k], prob_row[k]);
  for (int k = 0; k < 27; ++k) EXPECT_EQ(t::solves[0][0][k], solve_row[k]);
  // scale_num_feat gives 1 for features 3, 4 and 7 in this category, so with 1 in every row they
  // add nothing to any distance.
  for (int r = 0; r < t::sizes[3]; ++r)
    for (int k : {3, 4, 5, 7}) EXPECT_EQ(t::probs[3][r][k], 1) << r;
  // Features 5 and 6 are scaled by a root and need no divisor, so column 5 of the divisors belongs
  // to feature 7.
  double const f7[7] = {10.351, 40.0, 11.5032, 0, 40.0, 40.0, 9.38397};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(t::maxlogprobs_us[c][5], f7[c]);
  EXPECT_EQ(t::maxlogprobs_us[3][3], 0);
  EXPECT_EQ(t::shift[0], 0);
  EXPECT_EQ(t::shift[5], 1);
}

}  // namespace
}  // namespace zeph_im
