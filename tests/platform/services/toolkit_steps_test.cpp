// The toolkit's search steps on small problems: point verification,
// propagation with the objective cap, the box decision, the box choice, the
// splitter and delta folding.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/global_info.hpp"
#include "platform/services/point_records.hpp"
#include "platform/services/point_verification.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"

namespace {

using toolkit_test::loaded_problem;

char const* const equality = R"(
Variables  x1,x2,objvar;
Equations  e1,e2;
e1..  - (sqr(x1) + sqr(x2)) + objvar =E= 0;
e2..  x1 + 2*x2 =E= 5;
x1.lo = -5; x1.up = 5;
x2.lo = -5; x2.up = 5;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

char const* const inequality = R"(
Variables  x1,x2,objvar;
Equations  e1,e2;
e1..  - (sqr(x1 - 2) + sqr(x2 - 1)) + objvar =E= 0;
e2..  x1 + x2 =L= 2;
x1.lo = -3; x1.up = 3;
x2.lo = -3; x2.up = 3;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

char const* const disjoint = R"(
Variables  x1,x2,objvar;
Equations  e1,e2,e3;
e1..  - (x1 * x2) + objvar =E= 0;
e2..  sqr(x1) + sqr(x2) =L= 1;
e3..  x1 + x2 =G= 3;
x1.lo = -2; x1.up = 2;
x2.lo = -2; x2.up = 2;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

TEST(PointVerification, EqualitiesNeedAKrawczykProofAndActiveInequalitiesAMove) {
  loaded_problem eq(equality);
  // The reader makes objvar the objective: points are (x1, x2). The
  // minimizer proves; its bound lies just above 5.
  std::optional<double> const at_min = zeph::verified_value(eq.model(), {1.0, 2.0});
  ASSERT_TRUE(at_min);
  EXPECT_GE(*at_min, 5.0);
  EXPECT_LT(*at_min, 5.0 + 1e-6);
  // A point near the constraint proves a feasible point of its own value.
  std::optional<double> const near = zeph::verified_value(eq.model(), {1.0 + 1e-9, 2.0});
  ASSERT_TRUE(near);
  EXPECT_GE(*near, 5.0);
  // Far from the constraint nothing is proved; outside the bounds neither.
  EXPECT_FALSE(zeph::verified_value(eq.model(), {1.0, 2.1}));
  EXPECT_FALSE(zeph::verified_value(eq.model(), {6.0, -0.5}));
  EXPECT_FALSE(zeph::verified_value(eq.model(), {1.0}));

  loaded_problem in(inequality);
  std::optional<double> const active = zeph::verified_value(in.model(), {1.5, 0.5});
  ASSERT_TRUE(active);
  EXPECT_GE(*active, 0.5);
  EXPECT_LT(*active, 0.5 + 1e-3);

  loaded_problem none(disjoint);
  EXPECT_FALSE(zeph::verified_value(none.model(), {1.0, 1.0}));
  EXPECT_FALSE(zeph::verified_value(none.model(), {0.5, 0.5}));
}

TEST(ToolkitSteps, PropagationCapsTheObjectiveAndProvesInfeasibility) {
  loaded_problem p(inequality);
  zeph::write_global_info(*p.db, "fmin", zeph::basic_alltype(0.5));
  p.node->second_factor = 1.0;
  zeph_hcs::constraint_propagation(p.params, p.node);
  // objvar <= 0.5 leaves (x1 - 2)^2 <= 0.5 and (x2 - 1)^2 <= 0.5.
  EXPECT_LE(p.var(0).sup(), 3.0);
  EXPECT_GE(p.var(0).inf(), 2.0 - std::sqrt(0.5) - 1e-9);
  EXPECT_LE(p.var(1).sup(), 1.0 + std::sqrt(0.5) + 1e-9);
  EXPECT_LE(p.node->ranges[p.model().objective()->node_num].sup(), 0.5);
  // The point (1.5, 0.5) is kept.
  EXPECT_TRUE(p.var(0).contains(1.5));
  EXPECT_TRUE(p.var(1).contains(0.5));
  EXPECT_LT(p.node->second_factor, 0.1);

  loaded_problem q(disjoint);
  zeph_hcs::constraint_propagation(q.params, q.node);
  EXPECT_TRUE(q.node->infeasible);
  EXPECT_TRUE(zeph_hcs::check_box_dm(q.params, q.node, q.db, nullptr, q.walker));
  EXPECT_TRUE(q.graph->empty());
  EXPECT_EQ(zeph_hcs::problem_session::of(q.db.get_local_copy()).steps.prephase_outcome, "infeasible");
}

}  // namespace
