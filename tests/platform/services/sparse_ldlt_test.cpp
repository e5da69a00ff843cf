#include "platform/services/sparse_ldlt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/services/symmetric_indefinite_factor.hpp"

namespace {

// A symmetric matrix as coordinates counted from 1 (as Ipopt hands them),
// some in the upper triangle, some in the lower, some repeated.
struct coordinates {
  int n = 0;
  std::vector<int> rows, cols;
  std::vector<double> values;

  void add(int i, int j, double v) {
    rows.push_back(i + 1);
    cols.push_back(j + 1);
    values.push_back(v);
  }
  std::vector<double> times(std::vector<double> const& x) const {
    std::vector<double> y(static_cast<std::size_t>(n), 0.0);
    for (std::size_t e = 0; e < rows.size(); ++e) {
      int const i = rows[e] - 1, j = cols[e] - 1;
      y[i] += values[e] * x[j];
      if (i != j) y[j] += values[e] * x[i];
    }
    return y;
  }
  // The negative eigenvalues, from the dense factorization with pivoting.
  int dense_negative() const {
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
    for (std::size_t e = 0; e < rows.size(); ++e) {
      int const i = std::max(rows[e], cols[e]) - 1, j = std::min(rows[e], cols[e]) - 1;
      a[static_cast<std::size_t>(i) * n + j] += values[e];
    }
    std::vector<int> order(n), block(n);
    std::vector<double> scale(n), work(n);
    return zeph::factor_symmetric_indefinite(a.data(), n, order.data(), block.data(), scale.data(), work.data())
        .negative;
  }
};

// The Newton system of an interior-point solve, laid out as Ipopt lays it
// out: variables, the inequalities' slacks, the equalities' multipliers,
// the inequalities' multipliers. H couples each variable with the next
// and is positive definite when curvature is 1 or more (diagonal
// curvature + 2 against off-diagonal entries of at most 1); each constraint
// touches a few variables at random (touched of them), or every one.
struct newton_system {
  coordinates matrix;
  zeph::newton_system_rows rows;
};

newton_system make_system(int variables, int equalities, int inequalities, double curvature,
                          std::vector<double> const& slack_diagonals, std::mt19937& gen, int touched = 3) {
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  std::uniform_int_distribution<int> variable(0, variables - 1);
  newton_system s;
  int const constraints = equalities + inequalities;
  s.rows = {inequalities, constraints};
  coordinates& c = s.matrix;
  c.n = variables + inequalities + constraints;
  for (int i = 0; i < variables; ++i) {
    c.add(i, i, curvature + 1.0);
    c.add(i, i, 1.0);  // repeated: the solver's barrier term
    if (i + 1 < variables) {
      if (i % 2 == 0) c.add(i, i + 1, entry(gen));
      else c.add(i + 1, i, entry(gen));
    }
  }
  for (int t = 0; t < constraints; ++t) {
    int const row = variables + inequalities + t;
    c.add(row, row, 0.0);  // the regularisation, zero until it is needed
    for (int k = 0; k < touched; ++k) c.add(row, touched < variables ? variable(gen) : k, entry(gen) + 2.0);
  }
  for (int t = 0; t < inequalities; ++t) {
    int const slack = variables + t, multiplier = variables + inequalities + equalities + t;
    c.add(slack, slack, slack_diagonals[static_cast<std::size_t>(t) % slack_diagonals.size()]);
    c.add(multiplier, slack, -1.0);
  }
  return s;
}

struct factor {
  std::vector<int> keep, integers;
  std::vector<double> reals;
  zeph::sparse_ldlt_outcome outcome;
};

constexpr double no_bound = std::numeric_limits<double>::infinity();

zeph::sparse_ldlt_shape shape_in(std::vector<int>& keep, int n) {
  keep.resize(3 * static_cast<std::size_t>(n));
  auto const size = static_cast<std::size_t>(n);
  return {{keep.data(), size}, {keep.data() + n, size}, {keep.data() + 2 * n, size}};
}

long analysed(newton_system const& s, std::vector<int>& keep, double largest_work = no_bound) {
  coordinates const& c = s.matrix;
  return zeph::analyse_sparse_ldlt(c.n, c.rows, c.cols, 1, s.rows, largest_work, shape_in(keep, c.n));
}

factor factor_of(newton_system const& s, double largest_multiplier = 1e8) {
  coordinates const& c = s.matrix;
  int const n = c.n;
  factor f;
  long const entries = analysed(s, f.keep);
  zeph::sparse_ldlt_shape const shape = shape_in(f.keep, n);
  long const nz = static_cast<long>(c.rows.size());
  f.integers.assign(static_cast<std::size_t>(zeph::sparse_ldlt_integer_room(n, nz, entries)), -7);
  f.reals.assign(static_cast<std::size_t>(zeph::sparse_ldlt_real_room(n, nz, entries)), -7.0);
  f.outcome = zeph::factor_sparse_ldlt(n, c.rows, c.cols, 1, c.values, shape, largest_multiplier,
                                       f.integers.data(), f.reals.data());
  return f;
}

// The largest error of the solve of A x = A x0, relative to x0's largest
// component.
double solve_error(newton_system const& s, factor const& f, std::mt19937& gen) {
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  std::vector<double> x0(static_cast<std::size_t>(s.matrix.n));
  for (double& x : x0) x = entry(gen);
  std::vector<double> x = s.matrix.times(x0), work(x0.size());
  zeph::solve_sparse_ldlt(f.integers.data(), f.reals.data(), x.data(), work.data());
  double error = 0.0, size = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    error = std::max(error, std::fabs(x[i] - x0[i]));
    size = std::max(size, std::fabs(x0[i]));
  }
  return error / size;
}

struct system_case {
  std::string name;
  int variables, equalities, inequalities;
  double curvature;
  std::vector<double> slack_diagonals;
  double largest_error;
  int touched = 3;
};

// Regularised systems (H positive definite): stable, with the inertia the
// dense factorization gives (one negative eigenvalue a constraint), and
// solved accurately, whatever the slacks' diagonals: an inequality far from
// binding has a diagonal near zero, one close to it a large one.
TEST(SparseLdlt, SolvesNewtonSystemsWithTheirInertia) {
  std::vector<system_case> const cases{
      {"equalities only", 40, 5, 0, 1.0, {1.0}, 1e-12},
      {"inequalities only", 40, 0, 6, 1.0, {1.0}, 1e-12},
      {"mixed", 120, 4, 7, 2.0, {1.0}, 1e-12},
      {"slacks far from binding", 100, 2, 8, 1.0, {1e-13, 1e-9}, 1e-10},
      {"slacks close to binding", 100, 2, 8, 1.0, {1e12, 1e6}, 1e-10},
      {"no constraints", 30, 0, 0, 1.0, {1.0}, 1e-12},
      {"constraints on every variable", 150, 4, 6, 1.0, {1e-11, 1.0, 1e8}, 1e-9, 150},
  };
  std::mt19937 gen(7);
  for (system_case const& c : cases) {
    SCOPED_TRACE(c.name);
    newton_system const s =
        make_system(c.variables, c.equalities, c.inequalities, c.curvature, c.slack_diagonals, gen, c.touched);
    factor const f = factor_of(s);
    ASSERT_TRUE(f.outcome.stable);
    EXPECT_EQ(f.outcome.negative, c.equalities + c.inequalities);
    EXPECT_EQ(f.outcome.negative, s.matrix.dense_negative());
    EXPECT_LT(solve_error(s, f, gen), c.largest_error);
  }
}

// Before the solver regularises it, H may be indefinite: where no pivot is
// small the factor is stable and its inertia is the matrix's.
TEST(SparseLdlt, CountsTheNegativeEigenvaluesOfAnIndefiniteSystem) {
  std::mt19937 gen(11);
  int stable = 0;
  for (int trial = 0; trial < 20; ++trial) {
    newton_system s = make_system(50, 2, 3, 1.0, {0.5}, gen);
    // Some variables' curvature made negative.
    for (std::size_t e = 0; e < s.matrix.rows.size(); e += 7)
      if (s.matrix.rows[e] == s.matrix.cols[e] && s.matrix.rows[e] <= 50) s.matrix.values[e] = -3.5;
    factor const f = factor_of(s);
    if (!f.outcome.stable) continue;
    ++stable;
    EXPECT_EQ(f.outcome.negative, s.matrix.dense_negative());
    EXPECT_LT(solve_error(s, f, gen), 1e-8);
  }
  EXPECT_GE(stable, 15);
}

// A pivot that is only rounding error, or a multiplier past the bound, makes
// the factor unstable: the caller then factors with pivoting.
TEST(SparseLdlt, RefusesAPivotThatNeedsPivoting) {
  std::mt19937 gen(3);
  // A variable that nothing in the system touches: the matrix is singular,
  // and its pivot is zero in any order.
  newton_system zero_pivot = make_system(10, 1, 1, 1.0, {1.0}, gen);
  for (std::size_t e = 0; e < zero_pivot.matrix.rows.size(); ++e)
    if (zero_pivot.matrix.rows[e] == 5 || zero_pivot.matrix.cols[e] == 5) zero_pivot.matrix.values[e] = 0.0;
  // With every variable's curvature tiny, its multipliers pass 1e8.
  newton_system const small_pivots = make_system(10, 1, 1, -2.0 + 1e-9, {1.0}, gen);
  EXPECT_FALSE(factor_of(zero_pivot).outcome.stable);
  EXPECT_FALSE(factor_of(small_pivots).outcome.stable);
}

// The factorization's work, c^2 / 2 multiply-adds for a column of c
// entries, is known while the rows are ordered: a bound at it passes, one
// below it refuses the system (-1) at once. A dense H of 300 variables fills
// L's whole triangle, 4.5 million multiply-adds.
TEST(SparseLdlt, RefusesASystemWhoseFactorizationCostsTooMuch) {
  std::mt19937 gen(13);
  newton_system const s = make_system(120, 4, 7, 2.0, {1e-9, 1.0}, gen);
  std::vector<int> keep;
  ASSERT_GT(analysed(s, keep), 0);
  double work = 0.0;
  for (int k = 0; k < s.matrix.n; ++k) work += 0.5 * keep[2 * s.matrix.n + k] * keep[2 * s.matrix.n + k];
  EXPECT_GT(analysed(s, keep, work), 0);
  EXPECT_EQ(analysed(s, keep, work - 1.0), -1);

  newton_system dense = make_system(300, 0, 0, 1.0, {1.0}, gen);
  for (int i = 0; i < 300; ++i)
    for (int j = 0; j < i; ++j) dense.matrix.add(i, j, 1e-3);
  EXPECT_EQ(analysed(dense, keep, 1e6), -1);
  EXPECT_GT(analysed(dense, keep, 5e6), 0);
}

// Without the rows' kinds (or with kinds the pattern does not bear out) the
// order is plain minimum degree: a system whose multipliers come first in
// that order meets their zero diagonals and is refused, never solved wrong.
TEST(SparseLdlt, WithoutTheRowsKindsNeverSolvesWrong) {
  std::mt19937 gen(5);
  newton_system s = make_system(60, 3, 3, 1.0, {1.0}, gen);
  s.rows = {};
  factor const f = factor_of(s);
  if (f.outcome.stable) {
    EXPECT_EQ(f.outcome.negative, s.matrix.dense_negative());
    EXPECT_LT(solve_error(s, f, gen), 1e-8);
  }
  s.rows = {5, 3};  // more slacks than the pattern has
  factor const g = factor_of(s);
  if (g.outcome.stable) {
    EXPECT_EQ(g.outcome.negative, s.matrix.dense_negative());
    EXPECT_LT(solve_error(s, g, gen), 1e-8);
  }
}

}  // namespace
