// LP bounds over relaxations are rigorous: on random, nearly degenerate
// relaxations the bound never exceeds c.x at a feasible point (checked
// exactly), whatever multipliers it is formed from; infeasibility is claimed
// only with a checked certificate.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engines/tressel/linrel_lp.hpp"
#include "tests/engines/tressel/row_check.hpp"

namespace zeph {
namespace {

using zeph_im::relaxation_row;
constexpr double inf = INFINITY;

double value_exact_lower(linalg::sparse_vector<double> const& c, std::vector<double> const& x) {
  test::mpfr_real sum(0.0);
  for (std::size_t e = 0; e < c.indices().size(); ++e)
    sum = sum + test::mpfr_real(c.values()[e]) * test::mpfr_real(x[static_cast<std::size_t>(c.indices()[e])]);
  return sum.rounded(MPFR_RNDD);
}

struct random_relaxation {
  std::vector<interval> box;
  std::vector<relaxation_row> rows;
  std::vector<double> point;  // feasible, on or next to many rows
};

// Rows through (or a hair beside) a point, many of them nearly parallel.
random_relaxation make(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  random_relaxation r;
  const int n = 2 + static_cast<int>(rng() % 5);
  for (int j = 0; j < n; ++j) {
    const double lo = -1.0 - std::fabs(u(rng)), hi = 1.0 + std::fabs(u(rng));
    r.box.emplace_back(lo, hi);
    r.point.push_back(0.9 * u(rng));
  }
  const int m = n + static_cast<int>(rng() % 8);
  linalg::sparse_vector<double> base;
  for (int j = 0; j < n; ++j) base[j] = u(rng);
  for (int k = 0; k < m; ++k) {
    linalg::sparse_vector<double> a;
    for (int j = 0; j < n; ++j) a[j] = (k % 2 == 0) ? base.values()[static_cast<std::size_t>(j)] * (1.0 + 1e-12 * u(rng)) : u(rng);
    interval ax(0.0);
    for (int j = 0; j < n; ++j) ax += interval(a.values()[static_cast<std::size_t>(j)]) * r.point[static_cast<std::size_t>(j)];
    const double slack = (rng() % 3 == 0) ? 0.0 : 1e-13 * std::fabs(u(rng));
    const int side = static_cast<int>(rng() % 3);
    r.rows.emplace_back(a, interval(side == 1 ? -inf : ax.lo - slack, side == 2 ? inf : ax.hi + slack));
  }
  return r;
}

TEST(relaxation_lp, bounds_never_cut_off_a_feasible_point) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int bounded = 0;
  for (int t = 0; t < 300; ++t) {
    const random_relaxation r = make(rng);
    for (auto const& row : r.rows) ASSERT_TRUE(testing::row_holds(row, r.point));
    linalg::sparse_vector<double> c;
    for (std::size_t j = 0; j < r.box.size(); ++j) c[static_cast<int>(j)] = u(rng);
    const zeph_im::relaxation_lp lp(r.rows, r.box);
    const auto lo = lp.minimize(c);
    const auto hi = lp.maximize(c);
    EXPECT_NE(lo.status, zeph_im::lp_bound::outcome::infeasible);
    const double at_point = value_exact_lower(c, r.point);
    if (lo.status == zeph_im::lp_bound::outcome::bounded) {
      ++bounded;
      EXPECT_LE(lo.value, at_point);
    }
    if (hi.status == zeph_im::lp_bound::outcome::bounded) {
      EXPECT_GE(hi.value, at_point - 1e-300);
    }
    // Any multipliers give a valid bound, however poor.
    std::vector<double> y;
    for (std::size_t k = 0; k < r.rows.size(); ++k) y.push_back(u(rng));
    EXPECT_LE(zeph_im::dual_lower_bound(r.rows, r.box, c, y), at_point);
    EXPECT_FALSE(zeph_im::certifies_infeasible(r.rows, r.box, y));
  }
  EXPECT_GT(bounded, 250);
}

// One LP object answers every objective of a box from its last basis (and
// skips a variable's bound an earlier solution reached); a fresh object per
// objective solves from scratch. Both bounds are rigorous (never beyond the
// value at a feasible point) and agree to 1e-9 relative.
TEST(relaxation_lp, warm_started_bounds_agree_with_cold_ones_and_stay_rigorous) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  unsigned asked = 0, solved = 0, compared = 0;
  for (int t = 0; t < 200; ++t) {
    const random_relaxation r = make(rng);
    std::vector<linalg::sparse_vector<double>> objectives;
    for (std::size_t j = 0; j < r.box.size(); ++j) {
      linalg::sparse_vector<double> e;
      e[static_cast<int>(j)] = 1.0;
      objectives.push_back(e);
    }
    for (int k = 0; k < 3; ++k) {
      linalg::sparse_vector<double> c;
      for (std::size_t j = 0; j < r.box.size(); ++j) c[static_cast<int>(j)] = u(rng);
      objectives.push_back(c);
    }
    const zeph_im::relaxation_lp warm(r.rows, r.box);
    for (auto const& c : objectives) {
      const double at_point = value_exact_lower(c, r.point);
      for (bool upper : {false, true}) {
        const zeph_im::relaxation_lp cold(r.rows, r.box);
        const auto w = upper ? warm.maximize(c) : warm.minimize(c);
        const auto k = upper ? cold.maximize(c) : cold.minimize(c);
        ++asked;
        EXPECT_NE(w.status, zeph_im::lp_bound::outcome::infeasible);
        for (auto const& b : {w, k}) {
          if (b.status != zeph_im::lp_bound::outcome::bounded) continue;
          if (upper)
            EXPECT_GE(b.value, at_point - 1e-300);
          else
            EXPECT_LE(b.value, at_point);
        }
        if (w.status == zeph_im::lp_bound::outcome::bounded && k.status == zeph_im::lp_bound::outcome::bounded) {
          ++compared;
          EXPECT_NEAR(w.value, k.value, 1e-9 * std::fmax(1.0, std::fabs(k.value))) << "problem " << t;
        }
      }
    }
    solved += warm.solves();
  }
  EXPECT_GT(compared, asked * 9 / 10);
  // Bounds that an earlier solution already reached cost no solve.
  EXPECT_LT(solved, asked);
}

TEST(relaxation_lp, infeasibility_is_claimed_only_with_a_checked_certificate) {
  linalg::sparse_vector<double> a;
  a[0] = 1.0;
  a[1] = 1.0;
  const std::vector<interval> box{{0, 1}, {0, 1}};
  const std::vector<relaxation_row> rows{{a, interval(0.0, 0.5)}, {a, interval(0.5 + 1e-3, 2.0)}};
  const zeph_im::relaxation_lp lp(rows, box);
  linalg::sparse_vector<double> c;
  c[0] = 1.0;
  EXPECT_EQ(lp.minimize(c).status, zeph_im::lp_bound::outcome::infeasible);
  EXPECT_TRUE(zeph_im::certifies_infeasible(rows, box, {1.0, -1.0}));
  EXPECT_FALSE(zeph_im::certifies_infeasible(rows, box, {1.0, 1.0}));

  // Touching rows are feasible: no multipliers prove otherwise.
  const std::vector<relaxation_row> touching{{a, interval(0.0, 0.5)}, {a, interval(0.5, 2.0)}};
  EXPECT_FALSE(zeph_im::certifies_infeasible(touching, box, {1.0, -1.0}));
  const auto b = zeph_im::relaxation_lp(touching, box).minimize(c);
  EXPECT_NE(b.status, zeph_im::lp_bound::outcome::infeasible);
  if (b.status == zeph_im::lp_bound::outcome::bounded) {
    EXPECT_LE(b.value, 0.0);
  }
}

}  // namespace
}  // namespace zeph
