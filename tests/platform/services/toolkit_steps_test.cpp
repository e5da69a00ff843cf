// The toolkit's search steps on small problems: point verification,
// propagation with the objective cap, the box decision, the box choice, the
// splitter and delta folding.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/kelp_table.hpp"
#include "platform/core/global_info.hpp"
#include "platform/services/point_records.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/point_verification.hpp"

#include <unistd.h>
#include "tests/platform/services/toolkit_fixture.hpp"

namespace {

using toolkit_test::inequality;
using toolkit_test::loaded_problem;

std::optional<double> certified_value(zeph::model const& m, std::vector<double> const& x) {
  std::optional<zeph::certified_point> const c = zeph::certified_near(m, x);
  if (!c) return std::nullopt;
  return c->value;
}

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

// log(x) has no value at x = 0, though its interval enclosure there is
// [-inf, -inf] and so passes the bound.
char const* const log_domain = R"(
Variables  x,objvar;
Equations  e1,e2;
e1..  - x + objvar =E= 0;
e2..  arctan(log(x)) =L= 1;
x.lo = 0; x.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

TEST(PointVerification, NoPointWhereAFunctionHasNoValue) {
  loaded_problem p(log_domain);
  EXPECT_FALSE(certified_value(p.model(), {0.0}));
  std::optional<double> const inside = certified_value(p.model(), {0.5});
  ASSERT_TRUE(inside);
  EXPECT_GE(*inside, 0.5);
}

TEST(PointVerification, EqualitiesNeedAKrawczykProofAndActiveInequalitiesAMove) {
  loaded_problem eq(equality);
  // The reader makes objvar the objective: points are (x1, x2). The
  // minimizer proves; its bound lies just above 5.
  std::optional<double> const at_min = certified_value(eq.model(), {1.0, 2.0});
  ASSERT_TRUE(at_min);
  EXPECT_GE(*at_min, 5.0);
  EXPECT_LT(*at_min, 5.0 + 1e-6);
  // A point near the constraint proves a feasible point of its own value.
  std::optional<double> const near = certified_value(eq.model(), {1.0 + 1e-9, 2.0});
  ASSERT_TRUE(near);
  EXPECT_GE(*near, 5.0);
  // Off the constraint, Newton steps carry the point onto it: the value
  // proved is that of the point returned, not of the one given.
  std::optional<zeph::certified_point> const carried = zeph::certified_near(eq.model(), {1.0, 2.1});
  ASSERT_TRUE(carried);
  ASSERT_EQ(carried->x.size(), 2u);
  EXPECT_NEAR(carried->x[0] + 2 * carried->x[1], 5.0, 1e-9);
  EXPECT_GE(carried->value, carried->x[0] * carried->x[0] + carried->x[1] * carried->x[1] - 1e-9);
  EXPECT_LT(carried->value, 5.5);
  // Outside the bounds nothing is proved.
  EXPECT_FALSE(certified_value(eq.model(), {6.0, -0.5}));
  EXPECT_FALSE(certified_value(eq.model(), {1.0}));

  loaded_problem in(inequality);
  std::optional<double> const active = certified_value(in.model(), {1.5, 0.5});
  ASSERT_TRUE(active);
  EXPECT_GE(*active, 0.5);
  EXPECT_LT(*active, 0.5 + 1e-3);

  loaded_problem none(disjoint);
  EXPECT_FALSE(certified_value(none.model(), {1.0, 1.0}));
  EXPECT_FALSE(certified_value(none.model(), {0.5, 0.5}));
}

// x1 + 3*x2 >= 4 with x2 <= x1 written with large terms, at a point a
// local optimizer may end on: the first row missed by 1e-6, the second 2e-4
// below its bound, which in the second's own terms is a hundred-millionth of
// a move. A move into the first row alone crosses the second before it
// mends the first: the move must go into both.
char const* const large_terms = R"(
Variables  x1,x2,objvar;
Equations  e1,e2,e3;
e1..  - (x1 + 3*x2) + objvar =E= 0;
e2..  x1 + 3*x2 =G= 4;
e3..  1000*x2 - 1000*x1 =L= 0;
x1.lo = 0; x1.up = 10;
x2.lo = 0; x2.up = 10;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

TEST(PointVerification, AMoveInsideKeepsOffARowThatIsActiveInItsOwnTerms) {
  loaded_problem p(large_terms);
  std::optional<zeph::certified_point> const c = zeph::certified_near(p.model(), {1.0 - 1e-7, 1.0 - 3e-7});
  ASSERT_TRUE(c);
  ASSERT_EQ(c->x.size(), 2u);
  // Both rows hold at the point proved, checked exactly (the sum needs no
  // more than the 64 bits of a long double's significand).
  long double const x1 = c->x[0], x2 = c->x[1];
  EXPECT_GE(x1 + 3 * x2, 4.0L);
  EXPECT_LE(x2, x1);
  EXPECT_GE(c->value, static_cast<double>(x1 + 3 * x2) - 1e-12);
  EXPECT_LT(c->value, 4.0 + 1e-3);
}

// The steps read the best verified value many times a pass; each read must
// give what the last write left, whatever else the table gained, and a
// problem loaded after another must not see that one's value.
TEST(ToolkitSteps, BestVerifiedValueFollowsEveryWriteOfTheGlobalInfo) {
  {
    loaded_problem p(equality);
    EXPECT_EQ(zeph_hcs::best_verified_value(*p.node), toolkit_test::inf);
    zeph::write_global_info(*p.db, "fmin", zeph::basic_alltype(5.0));
    EXPECT_EQ(zeph_hcs::best_verified_value(*p.node), 5.0);
    zeph::write_global_info(*p.db, "note", zeph::basic_alltype(7.0));
    EXPECT_EQ(zeph_hcs::best_verified_value(*p.node), 5.0);
    zeph::write_global_info(*p.db, "fmin", zeph::basic_alltype(3.0));
    EXPECT_EQ(zeph_hcs::best_verified_value(*p.node), 3.0);
    zeph::work_node const copy(*p.node);  // a copy reads the same table
    EXPECT_EQ(zeph_hcs::best_verified_value(copy), 3.0);
    // A value of another kind is no verified value.
    zeph::write_global_info(*p.db, "fmin", zeph::basic_alltype(2));
    EXPECT_EQ(zeph_hcs::best_verified_value(*p.node), toolkit_test::inf);
    zeph::write_global_info(*p.db, "fmin", zeph::basic_alltype(1.5));
    EXPECT_EQ(zeph_hcs::best_verified_value(*p.node), 1.5);
  }
  loaded_problem q(equality);
  EXPECT_EQ(zeph_hcs::best_verified_value(*q.node), toolkit_test::inf);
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

namespace {

char const* const square = R"(
Variables  x1,x2,objvar;
Equations  e1;
e1..  - (sqr(x1) + sqr(x2)) + objvar =E= 0;
x1.lo = -1; x1.up = 3;
x2.lo = -1; x2.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

TEST(ToolkitSteps, SplitterBisectsTheWidestFlaggedRangeAndChoiceTakesTheLargestBox) {
  loaded_problem p(square);
  std::vector<unsigned> hard;
  zeph_hcs::hardvars(p.params, p.node, 2, hard);
  EXPECT_EQ(hard, (std::vector<unsigned>{1, 1}));  // widths 4 and 2: both at least half the widest
  ASSERT_EQ(p.focus("focus"), 0);
  zeph_hcs::splitter(p.params, p.node, &hard, true);
  std::vector<zeph::interval> const box = p.node->ranges;
  zeph_hcs::perform_split(p.params, p.node, p.walker, p.graph, p.db);
  ASSERT_EQ(p.graph->leaves().size(), 2u);
  // The children are made from the work node's own box, which is left as
  // it was, with no split pending.
  ASSERT_EQ(p.node->ranges.size(), box.size());
  for (std::size_t k = 0; k < box.size(); ++k)
    EXPECT_TRUE(p.node->ranges[k].inf() == box[k].inf() && p.node->ranges[k].sup() == box[k].sup()) << k;
  EXPECT_FALSE(p.node->infeasible);
  EXPECT_TRUE(p.node->pending_splits.empty());
  // x1 = [-1, 3] is cut at its midpoint 1.
  std::vector<double> cuts;
  for (auto const& leaf : p.graph->leaves())
    cuts.push_back(leaf->ranges[p.model().var(0)->node_num].sup());
  EXPECT_EQ(cuts, (std::vector<double>{1.0, 3.0}));
  // Only x2 flagged: x2 is cut although x1 is wider.
  std::vector<unsigned> only_x2{0, 1};
  ASSERT_TRUE(zeph_hcs::choose_box(p.params, p.node, p.db, p.graph, p.walker));
  zeph_hcs::splitter(p.params, p.node, &only_x2, true);
  zeph_hcs::perform_split(p.params, p.node, p.walker, p.graph, p.db);
  for (zeph::search_graph_node const* child : p.walker->child_nodes())
    EXPECT_EQ(child->ranges[p.model().var(1)->node_num].width(), 1.0);
}

// A flag is followed while the flagged range is at least half as wide as the
// widest; a flagged range narrower than that gains little from another cut
// (an engine may flag the same narrow variables box after box), and the
// widest is cut instead.
TEST(ToolkitSteps, SplitterFollowsAFlagOnlyToARangeHalfAsWideAsTheWidest) {
  struct case_t {
    zeph::interval x2;  // beside x1 = [-1, 3]
    unsigned cut;       // the variable the split cuts
  };
  for (case_t const& c : {case_t{zeph::interval(-1.0, 1.0), 1}, case_t{zeph::interval(0.0, 1.0), 0},
                          case_t{zeph::interval(0.0, 1e-6), 0}}) {
    SCOPED_TRACE(c.x2.sup());
    loaded_problem p(square);
    ASSERT_EQ(p.focus("focus"), 0);
    p.var(1) = c.x2;
    std::vector<unsigned> only_x2{0, 1};
    zeph_hcs::splitter(p.params, p.node, &only_x2, true);
    zeph_hcs::perform_split(p.params, p.node, p.walker, p.graph, p.db);
    ASSERT_EQ(p.walker->child_nodes().size(), 2u);
    unsigned const k = p.model().var(c.cut)->node_num;
    unsigned const other = p.model().var(1 - c.cut)->node_num;
    for (zeph::search_graph_node const* child : p.walker->child_nodes()) {
      EXPECT_EQ(child->ranges[k].width(), 0.5 * p.node->ranges[k].width());
      EXPECT_EQ(child->ranges[other].width(), p.node->ranges[other].width());
    }
  }
}

TEST(ToolkitSteps, ChoiceRanksByTheCriteriaThenByNodeId) {
  loaded_problem p(square);
  ASSERT_EQ(p.focus("focus"), 0);
  std::vector<unsigned> hard{1, 0};
  zeph_hcs::splitter(p.params, p.node, &hard, true);
  zeph_hcs::perform_split(p.params, p.node, p.walker, p.graph, p.db);
  // Equal volumes: the lower node id first, for the greatest and the least.
  std::vector<unsigned> ids;
  for (auto const& leaf : p.graph->leaves()) ids.push_back(leaf->node_id);
  for (int code : {15, 14}) {
    p.params.box_criteria = {{"logvol", code}};
    ASSERT_TRUE(zeph_hcs::choose_box(p.params, p.node, p.db, p.graph, p.walker));
    EXPECT_EQ(p.node->node_id, ids.front());
  }
  // A box that the decision finishes leaves the search.
  p.params.small_box_threshold = 100.0;
  EXPECT_TRUE(zeph_hcs::check_box_dm(p.params, p.node, p.db, &p.graph, p.walker));
  EXPECT_EQ(zeph_hcs::problem_session::of(p.db.get_local_copy()).solutions.size(), 1u);
  ASSERT_TRUE(zeph_hcs::choose_box(p.params, p.node, p.db, p.graph, p.walker));
  EXPECT_EQ(p.node->node_id, ids.back());
}

TEST(ToolkitSteps, UnsplittableBoxBecomesASolutionBox) {
  loaded_problem p(square);
  ASSERT_EQ(p.focus("focus"), 0);
  std::vector<zeph::interval> ranges = p.node->ranges;
  ranges[p.model().var(0)->node_num] = zeph::interval(0.5, 0.5);
  ranges[p.model().var(1)->node_num] = zeph::interval(0.25, 0.25 + 1e-12);
  zeph_hcs::narrow_to(*p.node, ranges);
  std::vector<unsigned> hard;
  zeph_hcs::hardvars(p.params, p.node, 2, hard);
  zeph_hcs::splitter(p.params, p.node, &hard, true);
  EXPECT_TRUE(p.node->pending_splits.empty());
  zeph_hcs::perform_split(p.params, p.node, p.walker, p.graph, p.db);
  EXPECT_TRUE(p.graph->empty());
  EXPECT_EQ(zeph_hcs::problem_session::of(p.db.get_local_copy()).solutions.size(), 1u);
}

TEST(ToolkitSteps, DeltaCompressFoldsTheNewDeltasIntoOne) {
  loaded_problem p(square);
  std::size_t const before = p.node->applied.size();
  std::vector<zeph::interval> ranges = p.node->ranges;
  for (double hi : {2.0, 1.5, 1.0}) {
    ranges[p.model().var(0)->node_num] = zeph::interval(-1.0, hi);
    zeph_hcs::narrow_to(*p.node, ranges);
  }
  ASSERT_EQ(p.node->applied.size(), before + 3);
  std::size_t const rows = p.node->delta_table->row_count();
  zeph_hcs::delta_compress(p.params, p.node, p.db);
  EXPECT_EQ(p.node->applied.size(), before + 1);
  // The folded deltas leave the table: each row is a copy of the box, and
  // a search compresses before every split.
  EXPECT_EQ(p.node->delta_table->row_count(), rows - 2);
  EXPECT_EQ(p.var(0).sup(), 1.0);
  EXPECT_EQ(std::distance(p.node->deltanew_it, p.node->applied.end()), 1);
  // The one delta left undoes all three.
  unsigned long long const id = p.node->applied.back();
  p.node->undeltas.at(id)->unapply(*p.node, id);
  EXPECT_EQ(p.var(0).sup(), 3.0);
}

TEST(ToolkitSteps, AlarmStopsTheBoxChoice) {
  loaded_problem p(square);
  zeph_hcs::hcs_catch_standard_signals("square.tim", "square");
  zeph_hcs::hcs_set_alarm(0.01);
  // Until the alarm has been noted, however late the machine delivers it.
  while (!zeph_hcs::interrupt_noted()) ::usleep(1000);
  EXPECT_FALSE(zeph_hcs::choose_box(p.params, p.node, p.db, p.graph, p.walker));
  zeph_hcs::cleanup(p.params, 3, p.db, p.node, p.graph);
  EXPECT_FALSE(zeph_hcs::stop_requested(p.params));
}

// A memory budget the process has reached stops the steps as the alarm does;
// the strategy's check of the limits then names it.
TEST(ToolkitSteps, AReachedMemoryBudgetStopsTheSteps) {
  loaded_problem p(square);
  EXPECT_FALSE(zeph_hcs::stop_requested(p.params));
  p.params.memory_budget_mb = 1;
  EXPECT_TRUE(zeph_hcs::stop_requested(p.params));
  EXPECT_FALSE(zeph_hcs::choose_box(p.params, p.node, p.db, p.graph, p.walker));
  EXPECT_EQ(zeph_hcs::honour_limits(p.params), zeph_hcs::stop_cause::memory_limit);
  zeph_hcs::cleanup(p.params, 3, p.db, p.node, p.graph);
}

}  // namespace
