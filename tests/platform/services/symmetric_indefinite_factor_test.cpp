#include "platform/services/symmetric_indefinite_factor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using matrix = std::vector<double>;  // n * n, row after row

// Q diag(eigenvalues) Q^T for an orthogonal Q made of random reflections:
// a symmetric matrix whose inertia is known exactly.
matrix with_eigenvalues(std::vector<double> const& eigenvalues, std::mt19937& gen) {
  const int n = static_cast<int>(eigenvalues.size());
  std::normal_distribution<double> normal;
  matrix a(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) a[i * n + i] = eigenvalues[i];
  for (int r = 0; r < 3; ++r) {
    std::vector<double> v(n);
    double norm = 0.0;
    for (double& x : v) {
      x = normal(gen);
      norm += x * x;
    }
    for (double& x : v) x /= std::sqrt(norm);
    // a <- H a H with H = I - 2 v v^T.
    for (int pass = 0; pass < 2; ++pass) {
      for (int j = 0; j < n; ++j) {
        double dot = 0.0;
        for (int i = 0; i < n; ++i) dot += v[i] * a[i * n + j];
        for (int i = 0; i < n; ++i) a[i * n + j] -= 2.0 * v[i] * dot;
      }
      matrix t(a.size());
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) t[j * n + i] = a[i * n + j];
      a = t;
    }
  }
  return a;
}

struct factored {
  matrix lower;
  std::vector<int> order, block;
  std::vector<double> scale;
  zeph::symmetric_inertia inertia;
};

factored factor(matrix const& a) {
  const int n = static_cast<int>(std::sqrt(static_cast<double>(a.size())));
  factored f{a, std::vector<int>(n), std::vector<int>(n), std::vector<double>(n), {}};
  std::vector<double> work(n);
  f.inertia =
      zeph::factor_symmetric_indefinite(f.lower.data(), n, f.order.data(), f.block.data(), f.scale.data(), work.data());
  return f;
}

// The largest error of the solve of a x = a x0, relative to each
// component of x0.
double solve_error(matrix const& a, factored const& f, std::vector<double> const& x0) {
  const int n = static_cast<int>(f.order.size());
  std::vector<double> b(n, 0.0), work(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i] += a[i * n + j] * x0[j];
  zeph::solve_symmetric_indefinite(f.lower.data(), n, f.order.data(), f.block.data(), f.scale.data(), b.data(),
                                   work.data());
  double error = 0.0;
  for (int i = 0; i < n; ++i) error = std::max(error, std::fabs(b[i] - x0[i]) / std::fabs(x0[i]));
  return error;
}

std::vector<double> random_point(int n, std::mt19937& gen) {
  std::uniform_real_distribution<double> magnitude(0.5, 2.0);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = (i % 2 == 0 ? 1.0 : -1.0) * magnitude(gen);
  return x;
}

// Matrices of known inertia, definite, indefinite, with rows scaled many
// orders of magnitude apart, and with a zero diagonal that only pivots of
// order 2 get past: the inertia is exact and a solve recovers every
// component of the point the right side was made from.
TEST(SymmetricIndefiniteFactor, GivesTheInertiaAndSolves) {
  struct case_t {
    std::string name;
    std::vector<double> eigenvalues;
  };
  std::vector<case_t> cases = {
      {"one positive", {2.0}},
      {"one negative", {-3.0}},
      {"definite", {1.0, 2.0, 3.0, 4.0, 5.0}},
      {"negative definite", {-1.0, -2.0, -3.0, -4.0}},
      {"indefinite", {3.0, -1.0, 2.0, -5.0, 0.5, -0.25}},
  };
  std::vector<double> large;
  for (int i = 0; i < 40; ++i) large.push_back((i % 3 == 0 ? -1.0 : 1.0) * (1.0 + i));
  cases.push_back({"forty of mixed signs", large});
  std::mt19937 gen(11);
  for (auto const& c : cases) {
    const int n = static_cast<int>(c.eigenvalues.size());
    const auto negative = std::count_if(c.eigenvalues.begin(), c.eigenvalues.end(), [](double e) { return e < 0; });
    for (int trial = 0; trial < 5; ++trial) {
      // S A S with S = diag(10^k), k from -6 to 6 on odd trials: the
      // point x0 = S^-1 y0 keeps every component as sensitive as y0's.
      std::vector<double> s(n, 1.0);
      if (trial % 2 == 1)
        for (double& v : s) v = std::pow(10.0, std::uniform_int_distribution<int>(-6, 6)(gen));
      matrix a = with_eigenvalues(c.eigenvalues, gen);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i * n + j] *= s[i] * s[j];
      std::vector<double> x0 = random_point(n, gen);
      for (int i = 0; i < n; ++i) x0[i] /= s[i];
      const factored f = factor(a);
      EXPECT_EQ(f.inertia.negative, negative) << c.name;
      EXPECT_EQ(f.inertia.zero, 0) << c.name;
      EXPECT_LT(solve_error(a, f, x0), 1e-11) << c.name << ", trial " << trial;
    }
  }
  // [0 1; 1 0] and a saddle point system [I J^T; J 0], whose zero diagonal
  // entries cannot be pivots of order 1.
  const matrix swap = {0.0, 1.0, 1.0, 0.0};
  const matrix saddle = {1.0, 0.0, 0.0, 1.0, 2.0,  //
                         0.0, 1.0, 0.0, 1.0, 0.0,  //
                         0.0, 0.0, 1.0, 0.0, 3.0,  //
                         1.0, 1.0, 0.0, 0.0, 0.0,  //
                         2.0, 0.0, 3.0, 0.0, 0.0};
  for (auto const& [a, negative] : {std::pair{swap, 1}, std::pair{saddle, 2}}) {
    const factored f = factor(a);
    EXPECT_EQ(f.inertia.negative, negative);
    EXPECT_EQ(f.inertia.zero, 0);
    EXPECT_LT(solve_error(a, f, random_point(static_cast<int>(f.order.size()), gen)), 1e-14);
  }
}

// A Newton system of an interior point method near a bound: the diagonal
// entries of variables close to their bounds are some 1e15 to 1e20, the
// constraint rows of order 1 (taken from a solve of a five-variable model).
// It is not singular, and the solve's residual is small in every row
// against the row's own magnitudes. Compared across rows unscaled, the
// constraint rows looked like rounding error and were taken for zeros.
TEST(SymmetricIndefiniteFactor, RowsFarApartInScaleAreNotTakenForZeros) {
  const int n = 7;
  const matrix lower = {1140657299722545.8, 0, 0, 0, 0, 0, 0,
                        4152.737151847211, 1.1048484518718528e+18, 0, 0, 0, 0, 0,
                        -2209.2735949491457, 3926.144988262683, 12815.343159932447, 0, 0, 0, 0,
                        0, 0, 0, 1.1318084171144551e+20, 0, 0, 0,
                        0, 0, 0, 0, 68923641280158568, 0, 0,
                        -0.074189163980912937, -0.1118774907795286, -0.059954688979644052, 1, 0, 0, 0,
                        1, 1, 1, -1, -1, 0, 0};
  const factored f = factor(lower);
  EXPECT_EQ(f.inertia.zero, 0);
  EXPECT_EQ(f.inertia.negative, 2);
  std::vector<double> x = {1, 2, 3, 4, 5, 6, 7}, work(n);
  const std::vector<double> b = x;
  zeph::solve_symmetric_indefinite(f.lower.data(), n, f.order.data(), f.block.data(), f.scale.data(), x.data(),
                                   work.data());
  for (int i = 0; i < n; ++i) {
    long double residual = b[i], magnitude = std::fabs(b[i]);
    for (int j = 0; j < n; ++j) {
      const double a = j <= i ? lower[i * n + j] : lower[j * n + i];
      residual -= static_cast<long double>(a) * x[j];
      magnitude += std::fabs(a * x[j]);
    }
    EXPECT_LT(std::fabs(residual), 1e-3 * magnitude) << "row " << i;
  }
}

// Two rows whose largest magnitudes are subnormal both get a factor near
// 2^512: their product is no double, and an entry scaled by it became
// infinite, or NaN where it was zero.
TEST(SymmetricIndefiniteFactor, RowsOfSubnormalMagnitudeScaleExactly) {
  const matrix a = {4e-310, 1e-310, 0.0,  //
                    1e-310, -3e-310, 0.0,  //
                    0.0, 0.0, 1.0};
  const factored f = factor(a);
  EXPECT_EQ(f.inertia.zero, 0);
  EXPECT_EQ(f.inertia.negative, 1);
  EXPECT_LT(solve_error(a, f, {1.0, -2.0, 3.0}), 1e-9);
}

// A zero eigenvalue of a matrix made in floating point is a rounding error
// of either sign, and so is the pivot left of it: it may count as zero or
// as either sign, but the other eigenvalues keep theirs. Rows that are
// exactly dependent, as a constraint written twice is, cancel exactly and
// count as zeros.
TEST(SymmetricIndefiniteFactor, CountsTheZerosOfASingularMatrix) {
  std::mt19937 gen(5);
  const std::vector<std::vector<double>> cases = {
      {0.0}, {1.0, 0.0, -2.0}, {3.0, 0.0, 0.0, -1.0, 2.0}, {-1.0, 0.0, -4.0, 5.0, 0.0, 0.0, 1.0}};
  for (auto const& eigenvalues : cases)
    for (int trial = 0; trial < 20; ++trial) {
      const factored f = factor(with_eigenvalues(eigenvalues, gen));
      const auto zeros = std::count(eigenvalues.begin(), eigenvalues.end(), 0.0);
      const auto negative = std::count_if(eigenvalues.begin(), eigenvalues.end(), [](double e) { return e < 0; });
      EXPECT_GE(f.inertia.negative, negative);
      EXPECT_LE(f.inertia.negative + f.inertia.zero, negative + zeros);
    }
  // Saddle point systems [H J^T; J 0] whose two constraint rows are one
  // row and its double.
  const matrix repeated = {1.0, 0.0, 1.0, 1.0,  //
                           0.0, 1.0, 1.0, 1.0,  //
                           1.0, 1.0, 0.0, 0.0,  //
                           1.0, 1.0, 0.0, 0.0};
  const matrix doubled = {3.0, 0.0, 0.1, 0.2,  //
                          0.0, 7.0, 0.3, 0.6,  //
                          0.1, 0.3, 0.0, 0.0,  //
                          0.2, 0.6, 0.0, 0.0};
  for (matrix const& a : {repeated, doubled}) {
    const factored f = factor(a);
    EXPECT_EQ(f.inertia.zero, 1);
    EXPECT_EQ(f.inertia.negative, 1);
  }
}

}  // namespace
