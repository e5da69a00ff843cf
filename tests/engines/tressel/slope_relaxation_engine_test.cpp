// The slope relaxation engine: the bounds it answers over the relaxation it
// built hold every feasible point of the box (sampled), a contradicting
// problem is proved empty, a stopped relaxation claims nothing, and
// malformed requests are refused.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "api/exceptions.hpp"
#include "engines/tressel/linrel_engine.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"

namespace {

using toolkit_test::interval;
using toolkit_test::loaded_problem;

zeph::control_data relax_request(loaded_problem const& p) {
  std::vector<double> center;
  for (unsigned j = 0; j < p.model().number_of_variables(); ++j)
    center.push_back(p.node->ranges[p.model().var(j)->node_num].mid());
  zeph::control_data request;
  request.service("relax");
  request.set("ranges", zeph::basic_alltype(p.node->ranges));
  request.set("center", zeph::basic_alltype(center));
  return request;
}

zeph::control_data bound_request(std::vector<interval> const& box, std::vector<unsigned> const& indices,
                                 std::vector<double> const& coefficients) {
  zeph::control_data request;
  request.service("bound");
  request.set("box", zeph::basic_alltype(box));
  request.set("indices", zeph::basic_alltype(indices));
  request.set("coefficients", zeph::basic_alltype(coefficients));
  return request;
}

TEST(slope_relaxation_engine, bounds_hold_every_sampled_feasible_point) {
  // Variables x1, x2 (the objective (x1 - 2)^2 + (x2 - 1)^2 is a node of
  // its own); x1 + x2 <= 2.
  loaded_problem p(toolkit_test::inequality);
  zeph_hcs::constraint_propagation(p.params, p.node);
  zeph_im::slope_relaxation_engine engine(p.node);
  zeph::ie_return_type const relaxed = engine.infer(relax_request(p));
  ASSERT_EQ(relaxed.code, 0) << relaxed.state;
  EXPECT_GT(relaxed.information.sfind("rows").nu(), 0u);

  std::vector<interval> box;
  for (unsigned j = 0; j < p.model().number_of_variables(); ++j)
    box.push_back(p.node->ranges[p.model().var(j)->node_num]);
  ASSERT_EQ(box.size(), 2u);
  std::vector<std::vector<double>> const functions = {{1, 0}, {0, 1}, {1, 1}, {-2, 0.5}};
  std::mt19937_64 rng(7);
  for (std::vector<double> const& c : functions) {
    zeph::ie_return_type const answer = engine.infer(bound_request(box, {0, 1}, c));
    ASSERT_EQ(answer.code, 0) << answer.state;
    zeph::basic_alltype const& lo = answer.information.sfind("lower");
    zeph::basic_alltype const& hi = answer.information.sfind("upper");
    // The copied linear constraint bounds x1 + x2 more tightly than the box.
    if (c == std::vector<double>{1, 1}) {
      ASSERT_FALSE(hi.empty());
      EXPECT_LE(hi.nd(), 2 + 1e-9);
    }
    for (int k = 0; k < 2000; ++k) {
      std::uniform_real_distribution<double> x1(box[0].inf(), box[0].sup()), x2(box[1].inf(), box[1].sup());
      double const a = x1(rng), b = x2(rng);
      if (a + b > 2) continue;
      double const value = c[0] * a + c[1] * b;
      // A margin far above the rounding of value: the LP bounds are rigorous.
      if (!lo.empty()) {
        EXPECT_LE(lo.nd(), value + 1e-9) << a << " " << b;
      }
      if (!hi.empty()) {
        EXPECT_GE(hi.nd(), value - 1e-9) << a << " " << b;
      }
    }
  }
}

TEST(slope_relaxation_engine, objective_bounds_hold_every_sampled_feasible_point) {
  // The objective (x1 - 2)^2 + (x2 - 1)^2 is a node of its own, bounded
  // through the lines of its slopes; its minimum under x1 + x2 <= 2 is 1/2.
  loaded_problem p(toolkit_test::inequality);
  zeph_hcs::constraint_propagation(p.params, p.node);
  std::vector<interval> box;
  for (unsigned j = 0; j < p.model().number_of_variables(); ++j)
    box.push_back(p.node->ranges[p.model().var(j)->node_num]);
  ASSERT_EQ(box.size(), 2u);
  // The whole box, and one near the constrained minimum (1.5, 0.5) that
  // the row cuts through.
  std::vector<std::vector<interval>> const boxes = {box, {interval(1.25, 1.75), interval(0.25, 0.75)}};
  std::mt19937_64 rng(11);
  for (std::vector<interval> const& b : boxes) {
    SCOPED_TRACE(b[0].inf());
    std::vector<interval> ranges = p.node->ranges;
    for (unsigned j = 0; j < 2; ++j) ranges[p.model().var(j)->node_num] = b[j];
    zeph_im::slope_relaxation_engine engine(p.node);
    zeph::control_data relax = relax_request(p);
    std::vector<double> const center{b[0].mid(), b[1].mid()};
    relax.set("ranges", zeph::basic_alltype(ranges));
    relax.set("center", zeph::basic_alltype(center));
    zeph::ie_return_type const relaxed = engine.infer(relax);
    ASSERT_EQ(relaxed.code, 0) << relaxed.state;
    EXPECT_TRUE(relaxed.information.sfind("objective").nb());
    zeph::control_data request;
    request.service("objective bound");
    request.set("box", zeph::basic_alltype(b));
    zeph::ie_return_type const answer = engine.infer(request);
    ASSERT_EQ(answer.code, 0) << answer.state;
    zeph::basic_alltype const& lo = answer.information.sfind("lower");
    zeph::basic_alltype const& hi = answer.information.sfind("upper");
    ASSERT_FALSE(lo.empty());
    ASSERT_FALSE(hi.empty());
    EXPECT_LE(lo.nd(), 0.5);
    // Asked for the lower side only, the engine gives the same lower bound
    // (up to the LP's last basis) and no upper one.
    request.set("only lower", zeph::basic_alltype(true));
    zeph::ie_return_type const lower_only = engine.infer(request);
    ASSERT_EQ(lower_only.code, 0) << lower_only.state;
    EXPECT_NEAR(lower_only.information.sfind("lower").nd(), lo.nd(), 1e-9);
    EXPECT_TRUE(lower_only.information.sfind("upper").empty());
    // Over the small box alone the objective's least value is 1/8 (at
    // (1.75, 0.75), beyond the row): a bound above it comes from the row.
    if (&b == &boxes.back()) {
      EXPECT_GT(lo.nd(), 0.125);
    }
    for (int k = 0; k < 2000; ++k) {
      std::uniform_real_distribution<double> x1(b[0].inf(), b[0].sup()), x2(b[1].inf(), b[1].sup());
      double const a = x1(rng), c = x2(rng);
      if (a + c > 2) continue;
      double const value = (a - 2) * (a - 2) + (c - 1) * (c - 1);
      EXPECT_LE(lo.nd(), value + 1e-9) << a << " " << c;
      EXPECT_GE(hi.nd(), value - 1e-9) << a << " " << c;
    }
  }
}

TEST(slope_relaxation_engine, contradicting_problem_is_proved_empty) {
  loaded_problem p(toolkit_test::contradicting);
  zeph_im::slope_relaxation_engine engine(p.node);
  zeph::ie_return_type const relaxed = engine.infer(relax_request(p));
  if (relaxed.code == 1) {
    EXPECT_EQ(relaxed.state, "INFEASIBLE");
    return;
  }
  ASSERT_EQ(relaxed.code, 0);
  std::vector<interval> box;
  for (unsigned j = 0; j < p.model().number_of_variables(); ++j)
    box.push_back(p.node->ranges[p.model().var(j)->node_num]);
  zeph::ie_return_type const answer = engine.infer(bound_request(box, {0}, {1.0}));
  EXPECT_EQ(answer.code, 1);
  EXPECT_EQ(answer.state, "INFEASIBLE");
}

// A relaxation its stop gave up holds no rows and proves nothing, on a
// problem its rows would prove empty alike.
TEST(slope_relaxation_engine, a_stopped_relaxation_claims_nothing) {
  for (char const* problem : {toolkit_test::inequality, toolkit_test::contradicting}) {
    loaded_problem p(problem);
    zeph_im::slope_relaxation_engine engine(p.node, [] { return true; });
    zeph::ie_return_type const relaxed = engine.infer(relax_request(p));
    EXPECT_EQ(relaxed.code, 2);
    EXPECT_EQ(relaxed.state, "STOPPED");
    EXPECT_TRUE(relaxed.information.sfind("rows").empty());
  }
}

TEST(slope_relaxation_engine, malformed_requests_are_refused) {
  loaded_problem p(toolkit_test::inequality);
  zeph_im::slope_relaxation_engine engine(p.node);
  zeph::control_data unknown;
  unknown.service("split");
  EXPECT_THROW(engine.infer(unknown), zeph::inference_engine_exception);
  std::vector<interval> const box(2, interval(-1, 1));
  EXPECT_THROW(engine.infer(bound_request(box, {0, 1}, {1.0})), zeph::api_exception);
}

}  // namespace
