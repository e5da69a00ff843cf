#include "platform/core/newton_step.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "api/exceptions.hpp"

namespace {

using zeph::interval;
using box = std::vector<interval>;
using imatrix = std::vector<std::vector<interval>>;

bool inside(const interval& a, const interval& b) { return a.inf() >= b.inf() && a.sup() <= b.sup(); }

box midpoints(const box& x) {
  box c;
  for (const auto& xi : x) c.emplace_back(xi.mid(), xi.mid());
  return c;
}

// Gradient of (x-1)^2 + (y-2)^2 has the constant Hessian diag(2, 2), given
// as dense rows or as sparse rows.
template <class Matrix>
void eliminates_and_contracts(const Matrix& H) {
  auto rhs = [](const box& c) {  // -g(c)
    return box{-(interval(2.0) * (c[0] - interval(1.0))), -(interval(2.0) * (c[1] - interval(2.0)))};
  };
  imatrix out;
  const box far = {interval(3, 4), interval(3, 4)};
  EXPECT_FALSE(zeph::Newton_Step(H, 2, far, midpoints(far), rhs(midpoints(far)), out));

  const box around = {interval(0, 3), interval(1.5, 2.25)};
  ASSERT_TRUE(zeph::Newton_Step(H, 2, around, midpoints(around), rhs(midpoints(around)), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0][0].contains(1.0) && out[0][1].contains(2.0));
  EXPECT_LT(out[0][0].width(), 1e-12);
  EXPECT_LT(out[0][1].width(), 1e-12);
}

TEST(NewtonStep, EliminatesBoxWithoutStationaryPointAndContractsOntoMinimum) {
  eliminates_and_contracts(imatrix{{interval(2.0), interval(0.0)}, {interval(0.0), interval(2.0)}});
}

// The sparse rows without preconditioning: the diagonal Hessian of a
// separable function needs none, and an absent entry is [0, 0].
TEST(NewtonStep, SparseRowsEliminateAndContractLikeTheDenseStep) {
  eliminates_and_contracts(std::vector<zeph::sparse_row>{{{0, interval(2.0)}}, {{1, interval(2.0)}}});

  imatrix out;
  // A coupled row: g = (2x + y - 1, x + 2y - 2) has its zero (0, 1) inside.
  const std::vector<zeph::sparse_row> C = {{{0, interval(2.0)}, {1, interval(1.0)}},
                                           {{0, interval(1.0)}, {1, interval(2.0)}}};
  const box b = {interval(-1, 1), interval(0, 2)};
  const box c = midpoints(b);
  const box minus_g = {-(2.0 * c[0] + c[1] - interval(1.0)), -(c[0] + 2.0 * c[1] - interval(2.0))};
  ASSERT_TRUE(zeph::Newton_Step(C, 2, b, c, minus_g, out));
  bool found = false;
  for (const box& s : out) found = found || (s[0].contains(0.0) && s[1].contains(1.0));
  EXPECT_TRUE(found);

  EXPECT_THROW(zeph::Newton_Step(std::vector<zeph::sparse_row>{{{2, interval(1.0)}}, {}}, 2, b, c, minus_g, out),
               zeph::api_exception);
}

// g(x) = x^2 - 1 on [-2, 2]: the derivative [-4, 4] holds 0, so the step cuts
// a gap around the centre and keeps both zeros, one per sub-box.
TEST(NewtonStep, GapInTheDerivativeSplitsTheBox) {
  imatrix out;
  ASSERT_TRUE(zeph::Newton_Step({{interval(-4, 4)}}, 1, {interval(-2, 2)}, {interval(0.0)},
                                {interval(1.0)}, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0][0].contains(-1.0));
  EXPECT_TRUE(out[1][0].contains(1.0));
  EXPECT_LT(out[0][0].sup(), 0.0);
  EXPECT_GT(out[1][0].inf(), 0.0);
}

// g = grad of x^4/4 - x^2/2 + y^4/4 - y^2/2 + a x y on random boxes: every zero
// of g in the box, found by point Newton from a grid of starts, lies in some
// sub-box, and every sub-box lies in the box.
TEST(NewtonStep, SubBoxesCoverEveryZeroOnRandomBoxes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> corner(-1.6, 1.2), side(0.1, 1.5), coupling(-0.6, 0.6);
  int eliminated = 0, zeros_checked = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const double a = coupling(rng);
    const double x0 = corner(rng), y0 = corner(rng);
    const box x = {interval(x0, x0 + side(rng)), interval(y0, y0 + side(rng))};
    auto g = [a](const box& p) {
      return box{p[0] * zeph::sqr(p[0]) - p[0] + interval(a) * p[1],
                 p[1] * zeph::sqr(p[1]) - p[1] + interval(a) * p[0]};
    };
    const imatrix H = {{interval(3.0) * zeph::sqr(x[0]) - interval(1.0), interval(a)},
                       {interval(a), interval(3.0) * zeph::sqr(x[1]) - interval(1.0)}};
    const box c = midpoints(x);
    const box gc = g(c);
    imatrix out;
    const bool kept = zeph::Newton_Step(H, 2, x, c, {-gc[0], -gc[1]}, out);
    if (!kept) ++eliminated;
    for (const auto& s : out) EXPECT_TRUE(inside(s[0], x[0]) && inside(s[1], x[1]));

    for (double sx = -2; sx <= 2; sx += 0.25)
      for (double sy = -2; sy <= 2; sy += 0.25) {
        double u = sx, v = sy;
        for (int it = 0; it < 60; ++it) {
          const double g0 = u * u * u - u + a * v, g1 = v * v * v - v + a * u;
          const double j00 = 3 * u * u - 1, j11 = 3 * v * v - 1, det = j00 * j11 - a * a;
          if (std::fabs(det) < 1e-14) break;
          u -= (j11 * g0 - a * g1) / det;
          v -= (j00 * g1 - a * g0) / det;
        }
        if (std::hypot(u * u * u - u + a * v, v * v * v - v + a * u) > 1e-13) continue;
        if (!x[0].contains(u) || !x[1].contains(v)) continue;
        ++zeros_checked;
        bool covered = false;
        for (const auto& s : out)
          covered = covered || (s[0].inf() - 1e-12 <= u && u <= s[0].sup() + 1e-12 &&
                                s[1].inf() - 1e-12 <= v && v <= s[1].sup() + 1e-12);
        EXPECT_TRUE(covered) << "zero (" << u << ", " << v << ") lost, trial " << trial;
      }
  }
  EXPECT_GT(eliminated, 0);
  EXPECT_GT(zeros_checked, 0);
}

TEST(NewtonStep, UnusableInputKeepsTheBoxAndBadSizesRaise) {
  imatrix out;
  const box x = {interval(0, 1)};
  // A centre outside the box voids the mean-value argument.
  ASSERT_TRUE(zeph::Newton_Step({{interval(1.0)}}, 1, x, {interval(2.0)}, {interval(5.0)}, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0][0].inf(), 0.0);
  EXPECT_EQ(out[0][0].sup(), 1.0);
  EXPECT_THROW(zeph::Newton_Step({{interval(1.0)}}, 2, x, x, x, out), zeph::api_exception);
}

// Infinite bounds and entries must neither break the arithmetic nor drop the
// zero: g(x) = 2 (x - 1) has its zero at 1.
TEST(NewtonStep, UnboundedBoxesAndEntries) {
  const double inf = std::numeric_limits<double>::infinity();
  imatrix out;
  ASSERT_TRUE(zeph::Newton_Step({{interval(2.0)}}, 1, {interval(-inf, inf)}, {interval(0.0)}, {interval(2.0)}, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0][0].contains(1.0));
  EXPECT_LT(out[0][0].width(), 1e-12);

  const imatrix wild = {{interval(-inf, inf), interval(1.0)}, {interval(1.0), interval(2.0)}};
  const box x = {interval(-inf, 5), interval(-3, 3)};
  ASSERT_TRUE(zeph::Newton_Step(wild, 2, x, {interval(0.0), interval(0.0)}, {interval(1.0), interval(2.0)}, out));
  bool covered = false;  // with the entry 0 in place of [-inf, inf] the zero is (0, 1)
  for (const auto& s : out) {
    EXPECT_TRUE(inside(s[0], x[0]) && inside(s[1], x[1]));
    covered = covered || (s[0].contains(0.0) && s[1].contains(1.0));
  }
  EXPECT_TRUE(covered);
}

}  // namespace
