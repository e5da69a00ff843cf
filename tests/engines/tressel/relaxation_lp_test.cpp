// LP bounds over relaxations are rigorous: on random, nearly degenerate
// relaxations the bound never exceeds c.x at a feasible point (checked
// exactly), whatever multipliers it is formed from, also over a box the
// bounds before narrowed in place; infeasibility is claimed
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

// Row a.x within bounds through (or a hair beside) point, on one or both
// sides.
relaxation_row row_through(linalg::sparse_vector<double> const& a, std::vector<double> const& point,
                           std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  interval ax(0.0);
  for (std::size_t e = 0; e < a.indices().size(); ++e)
    ax += interval(a.values()[e]) * point[static_cast<std::size_t>(a.indices()[e])];
  const double slack = (rng() % 3 == 0) ? 0.0 : 1e-13 * std::fabs(u(rng));
  const int side = static_cast<int>(rng() % 3);
  return {a, interval(side == 1 ? -inf : ax.lo - slack, side == 2 ? inf : ax.hi + slack)};
}

// Rows through (or a hair beside) a point, many of them nearly parallel.
// Problems of a few columns go to the dense simplex; with 40 extra columns
// (and so more than 40 rows), past its size, to the outside solver.
random_relaxation make(std::mt19937_64& rng, int extra_columns = 0) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  random_relaxation r;
  const int n = 2 + static_cast<int>(rng() % 5) + extra_columns;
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
    r.rows.push_back(row_through(a, r.point, rng));
  }
  return r;
}

// The extra columns of the problems the outside solver takes.
constexpr int large = 40;

// The bounds of every variable, then of three random directions.
std::vector<linalg::sparse_vector<double>> objectives(std::size_t n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<linalg::sparse_vector<double>> list;
  for (std::size_t j = 0; j < n; ++j) {
    linalg::sparse_vector<double> e;
    e[static_cast<int>(j)] = 1.0;
    list.push_back(e);
  }
  for (int k = 0; k < 3; ++k) {
    linalg::sparse_vector<double> c;
    for (std::size_t j = 0; j < n; ++j) c[static_cast<int>(j)] = u(rng);
    list.push_back(c);
  }
  return list;
}

// Both bounds hold the exact value at a feasible point and, when both are
// proved, agree to 1e-9 relative; counts the comparisons made.
void expect_agreeing_rigorous(zeph_im::lp_bound const& warm, zeph_im::lp_bound const& cold, bool upper,
                              double at_point, unsigned& compared) {
  EXPECT_NE(warm.status, zeph_im::lp_bound::outcome::infeasible);
  for (auto const& b : {warm, cold}) {
    if (b.status != zeph_im::lp_bound::outcome::bounded) continue;
    if (upper)
      EXPECT_GE(b.value, at_point - 1e-300);
    else
      EXPECT_LE(b.value, at_point);
  }
  if (warm.status == zeph_im::lp_bound::outcome::bounded && cold.status == zeph_im::lp_bound::outcome::bounded) {
    ++compared;
    EXPECT_NEAR(warm.value, cold.value, 1e-9 * std::fmax(1.0, std::fabs(cold.value)));
  }
}

TEST(relaxation_lp, bounds_never_cut_off_a_feasible_point) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int bounded = 0;
  for (int t = 0; t < 330; ++t) {
    const random_relaxation r = make(rng, t < 300 ? 0 : large);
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
  unsigned asked = 0, solved = 0, compared = 0;
  for (int t = 0; t < 220; ++t) {
    SCOPED_TRACE("problem " + std::to_string(t));
    const random_relaxation r = make(rng, t < 200 ? 0 : large);
    const zeph_im::relaxation_lp warm(r.rows, r.box);
    for (auto const& c : objectives(r.box.size(), rng)) {
      const double at_point = value_exact_lower(c, r.point);
      for (bool upper : {false, true}) {
        const zeph_im::relaxation_lp cold(r.rows, r.box);
        ++asked;
        expect_agreeing_rigorous(upper ? warm.maximize(c) : warm.minimize(c),
                                 upper ? cold.maximize(c) : cold.minimize(c), upper, at_point, compared);
      }
    }
    solved += warm.solves();
  }
  EXPECT_GT(compared, asked * 9 / 10);
  // Bounds that an earlier solution already reached cost no solve.
  EXPECT_LT(solved, asked);
}

// A child box's LP starts from the basis its parent's last LP ended on: the
// child is the half of the parent's widest range that holds the point, and
// its rows are the parent's with some replaced by other rows through the
// point (a relaxation over a smaller box has new coefficients). Its bounds
// agree with a cold start's and hold the point's exact value; over the
// small problems the parent's basis saves simplex iterations. A basis of another
// shape (one row more) is not used: the LP starts cold and is as right.
TEST(relaxation_lp, a_child_box_starts_from_its_parents_basis) {
  std::mt19937_64 rng(4711);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  unsigned asked = 0, compared = 0, warm_iterations = 0, cold_iterations = 0;
  for (int t = 0; t < 220; ++t) {
    SCOPED_TRACE("problem " + std::to_string(t));
    random_relaxation r = make(rng, t < 200 ? 0 : large);
    const zeph_im::relaxation_lp parent(r.rows, r.box);
    for (auto const& c : objectives(r.box.size(), rng)) {
      parent.minimize(c);
      parent.maximize(c);
    }
    const zeph_im::lp_basis basis = parent.basis();
    ASSERT_EQ(basis.size(), r.box.size() + r.rows.size());

    std::size_t widest = 0;
    for (std::size_t j = 0; j < r.box.size(); ++j)
      if (r.box[j].width() > r.box[widest].width()) widest = j;
    const double mid = r.box[widest].mid();
    r.box[widest] = r.point[widest] <= mid ? interval(r.box[widest].lo, mid) : interval(mid, r.box[widest].hi);
    for (auto& row : r.rows)
      if (rng() % 2 == 0) {
        linalg::sparse_vector<double> a;
        for (std::size_t j = 0; j < r.box.size(); ++j) a[static_cast<int>(j)] = u(rng);
        row = row_through(a, r.point, rng);
      }
    std::vector<relaxation_row> more = r.rows;
    more.push_back(r.rows.front());

    const zeph_im::relaxation_lp warm(r.rows, r.box, basis), cold(r.rows, r.box);
    const zeph_im::relaxation_lp misfit(more, r.box, basis), misfit_cold(more, r.box);
    for (auto const& c : objectives(r.box.size(), rng)) {
      const double at_point = value_exact_lower(c, r.point);
      for (bool upper : {false, true}) {
        ++asked;
        expect_agreeing_rigorous(upper ? warm.maximize(c) : warm.minimize(c),
                                 upper ? cold.maximize(c) : cold.minimize(c), upper, at_point, compared);
        expect_agreeing_rigorous(upper ? misfit.maximize(c) : misfit.minimize(c),
                                 upper ? misfit_cold.maximize(c) : misfit_cold.minimize(c), upper, at_point,
                                 compared);
      }
    }
    EXPECT_EQ(misfit.iterations(), misfit_cold.iterations());
    // Large problems, half of whose rows are new, are a poor test of a
    // start: only the small ones count.
    if (t >= 200) continue;
    warm_iterations += warm.iterations();
    cold_iterations += cold.iterations();
  }
  EXPECT_GT(compared, 2 * asked * 9 / 10);
  EXPECT_LT(warm_iterations, cold_iterations);
}

// Both bounds of every variable in turn, each LP over the box as the ones
// before narrowed it (the LP kept, its column bounds changed in place): the
// narrowed box still holds the feasible point, and each bound agrees with a
// fresh LP over the same narrowed box. A box not within the LP's is refused
// and changes nothing.
TEST(relaxation_lp, a_box_narrowed_in_place_keeps_the_point_and_matches_a_fresh_lp) {
  std::mt19937_64 rng(31337);
  unsigned asked = 0, compared = 0, narrowed = 0;
  for (int t = 0; t < 220; ++t) {
    SCOPED_TRACE("problem " + std::to_string(t));
    const random_relaxation r = make(rng, t < 200 ? 0 : large);
    std::vector<interval> box = r.box;
    zeph_im::relaxation_lp lp(r.rows, box);
    for (std::size_t j = 0; j < box.size(); ++j) {
      linalg::sparse_vector<double> e;
      e[static_cast<int>(j)] = 1.0;
      for (bool upper : {false, true}) {
        const zeph_im::relaxation_lp fresh(r.rows, box);
        ++asked;
        const zeph_im::lp_bound b = upper ? lp.maximize(e) : lp.minimize(e);
        expect_agreeing_rigorous(b, upper ? fresh.maximize(e) : fresh.minimize(e), upper, r.point[j], compared);
        if (b.status != zeph_im::lp_bound::outcome::bounded) continue;
        interval const before = box[j];
        box[j].intersectwith(upper ? interval(-inf, b.value) : interval(b.value, inf));
        ASSERT_TRUE(box[j].contains(r.point[j]));
        narrowed += box[j].lo != before.lo || box[j].hi != before.hi;
        ASSERT_TRUE(lp.narrow_to(box));
      }
    }
    std::vector<interval> wider = box;
    wider.back() = interval(wider.back().lo - 1.0, wider.back().hi);
    EXPECT_FALSE(lp.narrow_to(wider));
    EXPECT_FALSE(lp.narrow_to(std::vector<interval>(box.begin(), box.end() - 1)));
  }
  EXPECT_GT(compared, asked * 9 / 10);
  EXPECT_GT(narrowed, asked / 4);  // the LPs do cut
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
