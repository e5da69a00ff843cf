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
  zeph::symmetric_inertia inertia;
};

factored factor(matrix const& a) {
  const int n = static_cast<int>(std::sqrt(static_cast<double>(a.size())));
  factored f{a, std::vector<int>(n), std::vector<int>(n), {}};
  std::vector<double> row_scale(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) row_scale[i] = std::max(row_scale[i], std::fabs(a[i * n + j]));
  f.inertia = zeph::factor_symmetric_indefinite(f.lower.data(), n, f.order.data(), f.block.data(), row_scale.data());
  return f;
}

// The largest error of the solve of a x = a x0, relative to x0's size.
double solve_error(matrix const& a, factored const& f, std::mt19937& gen) {
  const int n = static_cast<int>(f.order.size());
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<double> x0(n), b(n, 0.0), work(n);
  for (double& x : x0) x = unit(gen);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i] += a[i * n + j] * x0[j];
  zeph::solve_symmetric_indefinite(f.lower.data(), n, f.order.data(), f.block.data(), b.data(), work.data());
  double error = 0.0;
  for (int i = 0; i < n; ++i) error = std::max(error, std::fabs(b[i] - x0[i]));
  return error;
}

// Matrices of known inertia, definite, indefinite, and with a zero
// diagonal that only pivots of order 2 get past: the inertia is exact and
// a solve recovers the point the right side was made from.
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
      {"wide scales", {1e8, -1e-6, 1.0, -1e4, 1e-3, 7.0}},
  };
  std::vector<double> large;
  for (int i = 0; i < 40; ++i) large.push_back((i % 3 == 0 ? -1.0 : 1.0) * (1.0 + i));
  cases.push_back({"forty of mixed signs", large});
  std::mt19937 gen(11);
  for (auto const& c : cases) {
    for (int trial = 0; trial < 5; ++trial) {
      const matrix a = with_eigenvalues(c.eigenvalues, gen);
      const factored f = factor(a);
      const auto negative = std::count_if(c.eigenvalues.begin(), c.eigenvalues.end(), [](double e) { return e < 0; });
      EXPECT_EQ(f.inertia.negative, negative) << c.name;
      EXPECT_EQ(f.inertia.zero, 0) << c.name;
      double condition = 0.0, smallest = INFINITY;
      for (double e : c.eigenvalues) {
        condition = std::max(condition, std::fabs(e));
        smallest = std::min(smallest, std::fabs(e));
      }
      EXPECT_LT(solve_error(a, f, gen), 1e-12 * condition / smallest) << c.name;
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
    EXPECT_LT(solve_error(a, f, gen), 1e-14);
  }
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
