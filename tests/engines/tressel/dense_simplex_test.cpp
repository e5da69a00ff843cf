// The dense simplex on random small LPs: a point within every bound whose
// value the multipliers' rigorous dual bound meets (which proves it
// optimal), and infeasibility only where a ray proves it.

#include "engines/tressel/dense_simplex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engines/tressel/linrel_lp.hpp"

namespace {

constexpr double inf = INFINITY;

struct random_lp {
  int n = 0;
  std::vector<double> a, row_lo, row_hi, col_lo, col_hi, c;

  std::vector<zeph_im::relaxation_row> rows() const {
    std::vector<zeph_im::relaxation_row> list;
    for (std::size_t i = 0; i < row_lo.size(); ++i) {
      linalg::sparse_vector<double> r;
      for (int j = 0; j < n; ++j)
        if (a[i * n + j] != 0.0) r[j] = a[i * n + j];
      list.push_back({r, zeph::interval(row_lo[i], row_hi[i])});
    }
    return list;
  }
  std::vector<zeph::interval> box() const {
    std::vector<zeph::interval> b;
    for (int j = 0; j < n; ++j) b.emplace_back(col_lo[j], col_hi[j]);
    return b;
  }
  linalg::sparse_vector<double> objective() const {
    linalg::sparse_vector<double> v;
    for (int j = 0; j < n; ++j) v[j] = c[j];
    return v;
  }
};

// Rows through a point of the box with room on one side, the other or both
// (some as equations); infeasible ones get a row that no point of the box
// meets together with another.
random_lp make(std::mt19937_64& rng, bool infeasible) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  random_lp lp;
  lp.n = 1 + static_cast<int>(rng() % 8);
  const int m = static_cast<int>(rng() % 12) + (infeasible ? 1 : 0);
  std::vector<double> point;
  for (int j = 0; j < lp.n; ++j) {
    lp.col_lo.push_back(-1.0 - std::fabs(u(rng)));
    lp.col_hi.push_back(1.0 + std::fabs(u(rng)));
    point.push_back(0.9 * u(rng));
    lp.c.push_back(u(rng));
  }
  for (int i = 0; i < m; ++i) {
    double ax = 0.0;
    for (int j = 0; j < lp.n; ++j) {
      const double v = rng() % 4 == 0 ? 0.0 : u(rng) * std::pow(10.0, static_cast<int>(rng() % 5) - 2);
      lp.a.push_back(v);
      ax += v * point[j];
    }
    const int kind = static_cast<int>(rng() % 4);
    lp.row_lo.push_back(kind == 1 ? -inf : ax - (kind == 3 ? 0.0 : std::fabs(u(rng))));
    lp.row_hi.push_back(kind == 2 ? inf : ax + (kind == 3 ? 0.0 : std::fabs(u(rng))));
  }
  if (infeasible) {
    // The last row again, shifted past what the box allows of it.
    const std::size_t last = lp.row_lo.size() - 1;
    double reach = 0.0;
    for (int j = 0; j < lp.n; ++j)
      reach += std::fabs(lp.a[last * lp.n + j]) * std::max(-lp.col_lo[j], lp.col_hi[j]);
    for (int j = 0; j < lp.n; ++j) lp.a.push_back(lp.a[last * lp.n + j]);
    lp.row_lo.push_back(reach + 1.0);
    lp.row_hi.push_back(inf);
    lp.row_lo[last] = -inf;
    lp.row_hi[last] = reach + 0.5;
  }
  return lp;
}

// Problems built feasible are solved to optimality, problems built
// infeasible are proved so. (The outside solver is no reference here: on
// nearly determined problems it accepts points a hair outside the rows
// whose value is below the true optimum, or calls them infeasible.)
TEST(DenseSimplex, ItsPointAndMultipliersProveTheOptimum) {
  std::mt19937_64 rng(8);
  int optimal = 0, infeasible = 0;
  for (int t = 0; t < 400; ++t) {
    SCOPED_TRACE("problem " + std::to_string(t));
    const bool built_infeasible = t % 5 == 4;
    const random_lp lp = make(rng, built_infeasible);
    zeph_im::dense_simplex simplex(lp.n, lp.a, lp.row_lo, lp.row_hi, lp.col_lo, lp.col_hi);
    const auto outcome = simplex.minimize(lp.c);
    if (built_infeasible) {
      ASSERT_EQ(outcome, zeph_im::dense_simplex::outcome::infeasible);
      const std::vector<double>& y = simplex.infeasibility_ray();
      std::vector<double> minus_y;
      for (double v : y) minus_y.push_back(-v);
      EXPECT_TRUE(zeph_im::certifies_infeasible(lp.rows(), lp.box(), y) ||
                  zeph_im::certifies_infeasible(lp.rows(), lp.box(), minus_y));
      ++infeasible;
      continue;
    }
    ASSERT_EQ(outcome, zeph_im::dense_simplex::outcome::optimal);
    const std::vector<double>& x = simplex.solution();
    double cx = 0.0;
    for (int j = 0; j < lp.n; ++j) {
      EXPECT_GE(x[j], lp.col_lo[j]);
      EXPECT_LE(x[j], lp.col_hi[j]);
      cx += lp.c[j] * x[j];
    }
    for (std::size_t i = 0; i < lp.row_lo.size(); ++i) {
      double ax = 0.0;
      for (int j = 0; j < lp.n; ++j) ax += lp.a[i * lp.n + j] * x[j];
      EXPECT_GE(ax, lp.row_lo[i] - 1e-8);
      EXPECT_LE(ax, lp.row_hi[i] + 1e-8);
    }
    const double bound = zeph_im::dual_lower_bound(lp.rows(), lp.box(), lp.objective(), simplex.duals());
    EXPECT_NEAR(bound, cx, 1e-8 * std::max(1.0, std::fabs(cx)));
    ++optimal;
  }
  EXPECT_EQ(optimal, 320);
  EXPECT_EQ(infeasible, 80);
}

// A basis handed in is taken only when it is one: as many basic variables
// as rows, the others at bounds they have, a matrix that can be inverted.
TEST(DenseSimplex, TakesOnlyABasisThatIsOne) {
  // x0 + x1 in [-1, 1], x0 - x1 in [0, inf), x in [-2, 2]^2.
  const std::vector<double> a = {1.0, 1.0, 1.0, -1.0};
  zeph_im::dense_simplex simplex(2, a, {-1.0, 0.0}, {1.0, inf}, {-2.0, -2.0}, {2.0, 2.0});
  constexpr unsigned char basic = 1, upper = 2, lower = 3;
  EXPECT_FALSE(simplex.start_from({basic, lower, lower, lower}));  // one basic for two rows
  EXPECT_FALSE(simplex.start_from({lower, lower, basic, upper}));  // the second row has no upper bound
  EXPECT_FALSE(simplex.start_from({basic, basic}));                // not a status per variable
  ASSERT_TRUE(simplex.start_from({basic, basic, lower, lower}));
  ASSERT_EQ(simplex.minimize({1.0, 0.0}), zeph_im::dense_simplex::outcome::optimal);
  // min x0: x0 >= x1 and x0 + x1 >= -1 give x0 >= -1/2.
  EXPECT_NEAR(simplex.solution()[0], -0.5, 1e-12);
  // Its final basis starts another solve, which then needs no pivot.
  zeph_im::dense_simplex again(2, a, {-1.0, 0.0}, {1.0, inf}, {-2.0, -2.0}, {2.0, 2.0});
  ASSERT_TRUE(again.start_from(simplex.basis()));
  ASSERT_EQ(again.minimize({1.0, 0.0}), zeph_im::dense_simplex::outcome::optimal);
  EXPECT_EQ(again.iterations(), 0);
  EXPECT_NEAR(again.solution()[0], -0.5, 1e-12);
}

}  // namespace
