// The toolkit's linear relaxation steps on small problems with the slope
// relaxation registered as zephos registers it: the LP narrows the
// variables and the objective without losing the minimizer, rounds of
// relaxation and LP repeated as the search repeats them keep every sampled
// feasible point (checked exactly), and a
// relaxation whose rows contradict each other ends the box. Without the
// engine the steps leave the box as it is.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/services/hcs_plugins.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/problem_session.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"
#include "tests/support/mpfr_real.hpp"
#include "zephos/engine_registration.hpp"

namespace {

using toolkit_test::contradicting;
using toolkit_test::inequality;
using toolkit_test::interval;
using toolkit_test::loaded_problem;

struct ToolkitLinearSteps : ::testing::Test {
  ToolkitLinearSteps() { register_zephos_engines(); }
  ~ToolkitLinearSteps() override { zeph_hcs::register_engine(zeph_hcs::linear_relaxation_engine, nullptr); }
};

TEST_F(ToolkitLinearSteps, LpNarrowsTheObjectiveAndKeepsTheMinimizer) {
  loaded_problem p(inequality);
  // Propagation first, as the search does: it bounds objvar, without which
  // no function through it has finite slopes.
  zeph_hcs::constraint_propagation(p.params, p.node);
  zeph::interval const before = p.node->ranges[p.model().objective()->node_num];
  zeph_hcs::linear_relaxation(p.params, p.node);
  EXPECT_TRUE(zeph_hcs::problem_session::of(p.db.get_local_copy()).steps.relaxed);
  std::vector<unsigned> hard(3, 1);
  zeph_hcs::linear_solve(p.params, p.node, hard);
  zeph_hcs::linear_unrelaxation(p.params, p.node);
  EXPECT_FALSE(zeph_hcs::problem_session::of(p.db.get_local_copy()).steps.relaxed);
  EXPECT_FALSE(p.node->infeasible);
  // The minimizer (1.5, 0.5) with value 0.5 stays; the objective's bounds
  // only narrow.
  EXPECT_TRUE(p.var(0).contains(1.5));
  EXPECT_TRUE(p.var(1).contains(0.5));
  zeph::interval const f = p.node->ranges[p.model().objective()->node_num];
  EXPECT_TRUE(f.contains(0.5));
  EXPECT_GE(f.inf(), before.inf());
  EXPECT_LE(f.sup(), before.sup());
}

// Eight variables on [1, 10], a linear objective and bilinear rows.
constexpr char const* bilinear_rows = R"(
Variables x1, x2, x3, x4, x5, x6, x7, x8, objvar;
Equations f, g1, g2, g3, g4, g5;
f.. objvar =E= x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8;
g1.. x1*x2 =G= 20;
g2.. x3*x4 - x1*x5 =L= 10;
g3.. x5*x6 + x7 =G= 30;
g4.. x2*x7 - x8 =L= 25;
g5.. x6 + x8 =L= 12;
x1.lo = 1; x1.up = 10; x2.lo = 1; x2.up = 10; x3.lo = 1; x3.up = 10; x4.lo = 1; x4.up = 10;
x5.lo = 1; x5.up = 10; x6.lo = 1; x6.up = 10; x7.lo = 1; x7.up = 10; x8.lo = 1; x8.up = 10;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

using zeph::test::mpfr_real;

// Whether x meets every row of bilinear_rows, in exact arithmetic.
bool meets_bilinear_rows(std::vector<double> const& v) {
  std::vector<mpfr_real> x;
  for (double d : v) x.emplace_back(d);
  auto at_least = [](mpfr_real const& a, double b) { return mpfr_cmp_d(a.get(), b) >= 0; };
  auto at_most = [](mpfr_real const& a, double b) { return mpfr_cmp_d(a.get(), b) <= 0; };
  return at_least(x[0] * x[1], 20) && at_most(x[2] * x[3] - x[0] * x[4], 10) && at_least(x[4] * x[5] + x[6], 30) &&
         at_most(x[1] * x[6] - x[7], 25) && at_most(x[5] + x[7], 12);
}

// Feasible points of bilinear_rows: random ones, and as many again moved
// onto (or just past) the edges of g1 and g3, where a cut too deep shows.
std::vector<std::vector<double>> feasible_bilinear_points() {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(1.0, 10.0);
  std::vector<std::vector<double>> points;
  for (int t = 0; t < 200000 && points.size() < 4000; ++t) {
    std::vector<double> x(8);
    for (double& v : x) v = u(rng);
    if (t % 2 == 1) {
      x[1] = std::nextafter(20.0 / x[0], 11.0);
      x[6] = std::nextafter(30.0 - x[4] * x[5], 11.0);
    }
    bool inside = true;
    for (double v : x) inside = inside && v >= 1.0 && v <= 10.0;
    if (inside && meets_bilinear_rows(x)) points.push_back(x);
  }
  return points;
}

// Rounds of propagation, relaxation and LP on the root box, repeated as
// the search repeats them (while a round narrows enough): no sampled
// feasible point is lost, neither from the variables' ranges nor from the
// objective's, and the rounds do narrow the box.
TEST_F(ToolkitLinearSteps, RepeatedLpContractionKeepsEverySampledFeasiblePoint) {
  std::vector<std::vector<double>> const points = feasible_bilinear_points();
  ASSERT_GT(points.size(), 1000u);
  loaded_problem p(bilinear_rows);
  std::vector<unsigned> const hard(8, 1);
  unsigned rounds = 0;
  do {
    ++rounds;
    p.node->second_factor = 1.0;
    zeph_hcs::constraint_propagation(p.params, p.node);
    zeph_hcs::linear_relaxation(p.params, p.node);
    zeph_hcs::constraint_propagation(p.params, p.node);
    zeph_hcs::linear_solve(p.params, p.node, hard);
    zeph_hcs::linear_unrelaxation(p.params, p.node);
    ASSERT_FALSE(p.node->infeasible);
  } while (zeph_hcs::good_contraction(p.params, p.node));
  double volume = 1.0;
  for (unsigned j = 0; j < 8; ++j) volume *= p.var(j).width() / 9.0;
  EXPECT_LT(volume, 0.9) << rounds << " rounds";
  zeph::interval const f = p.node->ranges[p.model().objective()->node_num];
  for (auto const& x : points) {
    for (unsigned j = 0; j < 8; ++j) ASSERT_TRUE(p.var(j).contains(x[j])) << "x" << j + 1 << " = " << x[j];
    mpfr_real sum(0.0);
    for (double v : x) sum = sum + mpfr_real(v);
    ASSERT_LE(f.inf(), sum.rounded(MPFR_RNDD));
    ASSERT_GE(f.sup(), sum.rounded(MPFR_RNDU));
  }
}

TEST_F(ToolkitLinearSteps, ContradictingRowsEndTheBoxOnlyWithTheEngine) {
  for (bool const registered : {true, false}) {
    if (!registered) zeph_hcs::register_engine(zeph_hcs::linear_relaxation_engine, nullptr);
    loaded_problem p(contradicting);
    std::vector<interval> const box = p.node->ranges;
    zeph_hcs::linear_relaxation(p.params, p.node);
    if (!registered) {
      EXPECT_FALSE(zeph_hcs::problem_session::of(p.db.get_local_copy()).steps.relaxed);
    }
    std::vector<unsigned> hard(3, 1);
    zeph_hcs::linear_solve(p.params, p.node, hard);
    EXPECT_EQ(p.node->infeasible, registered);
    if (!registered) {
      EXPECT_TRUE(toolkit_test::same_box(p.node->ranges, box));
    }
  }
}

TEST_F(ToolkitLinearSteps, WithoutTheEngineNothingNarrows) {
  zeph_hcs::register_engine(zeph_hcs::linear_relaxation_engine, nullptr);
  loaded_problem p(inequality);
  zeph_hcs::constraint_propagation(p.params, p.node);
  std::vector<interval> const box = p.node->ranges;
  zeph_hcs::linear_relaxation(p.params, p.node);
  EXPECT_FALSE(zeph_hcs::problem_session::of(p.db.get_local_copy()).steps.relaxed);
  std::vector<unsigned> hard(3, 1);
  zeph_hcs::linear_solve(p.params, p.node, hard);
  zeph_hcs::linear_unrelaxation(p.params, p.node);
  EXPECT_FALSE(p.node->infeasible);
  EXPECT_TRUE(toolkit_test::same_box(p.node->ranges, box));
}

}  // namespace
