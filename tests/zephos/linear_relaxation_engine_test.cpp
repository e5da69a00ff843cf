// The toolkit's linear relaxation steps on small problems with the slope
// relaxation registered as zephos registers it: the LP narrows the flagged
// variables and the objective without losing the minimizer, and a
// relaxation whose rows contradict each other ends the box. Without the
// engine the steps leave the box as it is.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/services/hcs_plugins.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/problem_session.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"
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
