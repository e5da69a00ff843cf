// Box processing on loaded problems: what it keeps must enclose the truth.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>

#include "api/exceptions.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/problem_session.hpp"
#include "quistor/relaxation_step.hpp"
#include "quistor/strategy_help.hpp"
#include "tests/quistor/loaded_problem.hpp"
#include "tests/support/model_point_eval.hpp"

namespace {

using zeph::interval;
constexpr double inf = std::numeric_limits<double>::infinity();
std::string const problems = ZEPH_SOURCE_DIR "/tests/quistor/problems/";

// A loaded problem ready for the main loop: Karush-John system added, the
// walker on the root, the engine built.
class prepared_problem : public zeph_test::loaded_problem {
 public:
  explicit prepared_problem(std::string const& path)
      : loaded_problem(path),
        pre(strategy_pre(params, node, db)),
        walker(graph->find(node->node_id)),
        engine(node),
        box(2),
        s{params, node, graph, db, walker, engine, fbest, stats, objgrads, box,
          objective_is_flat(params, **node->model_handle)} {}

  int pre;
  zeph::search_graph_walker walker;
  zeph_im::qix_engine engine;
  double fbest = inf;
  strategy_stats stats;
  objgrad_map objgrads;
  Boxinfo box;
  search_context s;
};

double objective_at(zeph::model const& m, double x1, double x2) {
  std::vector<double> x(m.number_of_variables(), 0.0);
  x[0] = x1;
  x[1] = x2;
  return zeph::testing::point_values(m, x)[m.objective()->node_num];
}

TEST(CheckSubopt, OnlyABoundAboveTheBestValueOrNoneDiscards) {
  EXPECT_FALSE(check_subopt(interval(1, 2), 1.0));
  EXPECT_TRUE(check_subopt(interval(1, 2), 0.5));
  EXPECT_FALSE(check_subopt(interval(-inf, 2), -1e300));
  EXPECT_TRUE(check_subopt(interval::empty(), inf));
}

TEST(FeasibilityOf, ReadsTheConstraintCodesAndRefusesOthers) {
  EXPECT_EQ(feasibility_of(100), zeph::certainly_feasible);
  EXPECT_EQ(feasibility_of(1), zeph::undetermined);
  EXPECT_EQ(feasibility_of(0), zeph::certainly_infeasible);
  EXPECT_THAT([] { feasibility_of(2); },
              ::testing::Throws<zeph::api_exception>(::testing::AllOf(
                  ::testing::Property(&zeph::api_exception::type, zeph::api_strategy_error),
                  ::testing::Property(&zeph::api_exception::message,
                                      "Unknown return code from qix_engine, service cstr_feval"))));
}

TEST(ProcessBox, AKeptBoxEnclosesTheObjectiveAndItsGradient) {
  prepared_problem p(problems + "camel.gms");
  ASSERT_EQ(p.pre, 0);
  // The samples are drawn from the box as given: no contraction narrows it.
  p.params.strat.linrel = false;
  std::mt19937 random(3);
  for (auto const& [x1, x2] : {std::pair{interval(-3, 3), interval(-2, 2)}, {interval(-0.5, 0.3), interval(0.1, 1.2)},
                               {interval(1.5, 1.75), interval(-1, -0.5)}}) {
    p.var_range(0) = x1;
    p.var_range(1) = x2;
    p.engine.update_engine(p.node);
    zeph::tristate_e feas = zeph::undetermined;
    bool first = false;
    ASSERT_EQ(ProcessBox(p.s, zeph::undetermined, feas, first), box_kept);
    EXPECT_EQ(feas, zeph::certainly_feasible);
    EXPECT_LT(static_cast<unsigned>(p.objgrads.find(p.node->node_id).value()), 2u) << "a variable kept for the split";
    zeph::model const& m = p.model();
    double const h = 1e-6;
    for (int k = 0; k < 100; ++k) {
      double const a = std::uniform_real_distribution<double>(x1.inf() + h, x1.sup() - h)(random);
      double const b = std::uniform_real_distribution<double>(x2.inf() + h, x2.sup() - h)(random);
      double const f = objective_at(m, a, b);
      EXPECT_TRUE(p.box.f.inf() <= f && f <= p.box.f.sup()) << f << " outside " << p.box.f;
      double const g[2] = {(objective_at(m, a + h, b) - objective_at(m, a - h, b)) / (2 * h),
                           (objective_at(m, a, b + h) - objective_at(m, a, b - h)) / (2 * h)};
      for (int i = 0; i < 2; ++i) {
        double const slack = 1e-5 * std::max(1.0, std::fabs(g[i]));
        EXPECT_TRUE(p.box.gradient[i].inf() - slack <= g[i] && g[i] <= p.box.gradient[i].sup() + slack)
            << "d/dx" << i + 1 << " = " << g[i] << " outside " << p.box.gradient[i];
      }
    }
  }
}

// Without gradients the box keeps the plain enclosure and a gradient that
// tells nothing, so that no monotonicity is read from it.
TEST(ProcessBox, WithoutGradientsTheEnclosureStandsAlone) {
  prepared_problem p(problems + "camel.gms");
  ASSERT_EQ(p.pre, 0);
  p.params.eval.gradient = false;
  p.params.strat.linrel = false;
  p.var_range(0) = interval(1.5, 1.75);
  p.var_range(1) = interval(-1, -0.5);
  p.engine.update_engine(p.node);
  zeph::tristate_e feas = zeph::undetermined;
  bool first = false;
  ASSERT_EQ(ProcessBox(p.s, zeph::undetermined, feas, first), box_kept);
  EXPECT_EQ(p.stats.ngev, 0);
  for (interval const& g : p.box.gradient) EXPECT_TRUE(g.inf() == -inf && g.sup() == inf) << g;
  for (double a : {1.5, 1.6, 1.75})
    for (double b : {-1.0, -0.7, -0.5}) {
      double const f = objective_at(p.model(), a, b);
      EXPECT_TRUE(p.box.f.inf() <= f && f <= p.box.f.sup()) << f << " outside " << p.box.f;
    }
}

struct propagation_case {
  int cp;
  bool first;
  bool propagated;
  // No point is certified yet: a local solve starts from the box, which is
  // propagated first whatever the mode.
  bool seeking = false;
  // The relaxation's contraction propagates every box fully itself.
  bool relaxed = false;
};

// x1 + 2 x2 <= 4 over [0, 4]^2: propagation narrows x2 to about [0, 2].
TEST(ProcessBox, PropagatesAsTheModeSays) {
  for (propagation_case const c : {propagation_case{0, true, false}, {1, true, true}, {1, false, false},
                                   {2, true, true}, {2, false, false}, {3, false, true}, {4, false, true},
                                   {0, true, true, true}, {0, false, true, true}, {0, false, true, false, true}}) {
    prepared_problem p(problems + "product_budget.gms");
    p.params.strat.cp = c.cp;
    p.params.strat.linrel = c.relaxed;
    if (!c.seeking) p.fbest = 1e300;
    zeph::tristate_e feas = zeph::undetermined;
    bool first = c.first;
    SCOPED_TRACE(::testing::Message() << "cp " << c.cp << (c.first ? " first box" : " later box")
                                      << (c.seeking ? " seeking a point" : "") << (c.relaxed ? " relaxed" : ""));
    ASSERT_EQ(ProcessBox(p.s, zeph::undetermined, feas, first), box_kept);
    EXPECT_FALSE(first);
    EXPECT_EQ(p.var_range(1).sup() < 3.0, c.propagated) << p.var_range(1);
  }
}

// The LP bounds over the relaxation narrow x1 to [0, 0.5], where
// propagation leaves the whole box; the box keeps every feasible point
// (x1 = x2 = 0.5 among them). Past the search's first passes a box the
// LPs' back-off passes over (the box before gained nothing by them) is
// propagated only.
TEST(ProcessBox, TheRelaxationNarrowsWhatPropagationCannot) {
  register_relaxation_engine();
  struct {
    bool relaxed, backed_off;
    int pass;
    bool narrowed;
    char const* name;
  } const cases[] = {{false, false, 1, false, "propagated only"},
                     {true, false, 1, true, "relaxed"},
                     {true, true, 1, true, "LPs backed off in a first pass"},
                     {true, true, 1000, false, "LPs backed off"}};
  for (auto const& c : cases) {
    prepared_problem p(problems + "lp_corner.gms");
    ASSERT_EQ(p.pre, 0);
    p.params.strat.cp = 4;
    p.params.strat.linrel = c.relaxed;
    p.stats.it = c.pass;
    // A long run of LP steps that paid nothing.
    for (int i = 0; c.backed_off && i < 10; ++i) p.s.relaxation_lps.failed();
    p.fbest = 1e300;
    zeph::tristate_e feas = zeph::undetermined;
    bool first = false;
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ProcessBox(p.s, zeph::undetermined, feas, first), box_kept);
    EXPECT_EQ(p.var_range(0).sup() < 0.6, c.narrowed) << p.var_range(0);
    EXPECT_TRUE(p.var_range(0).inf() <= 0.5 && 0.5 <= p.var_range(0).sup()) << p.var_range(0);
    EXPECT_TRUE(p.var_range(1).inf() <= 0.5 && 0.5 <= p.var_range(1).sup()) << p.var_range(1);
  }
}

// What makes a round of LP bounds worth its cost: a lower objective bound
// that closed a tenth of its distance to the range's upper end or the best
// value, or a variable narrowed by a tenth; not the objective's upper side,
// which the best value caps anyway.
TEST(RelaxationPaid, ARaisedObjectiveBoundOrANarrowedVariable) {
  zeph_test::loaded_problem p(problems + "lp_corner.gms");
  zeph::model const& m = p.model();
  unsigned const f = m.objective()->node_num, x1 = m.var(0)->node_num;
  std::vector<interval> before = p.node->ranges;
  before[f] = interval(0.0, 1.0);
  before[x1] = interval(0.0, 1.0);
  struct {
    unsigned node;
    interval after;
    double best;
    bool paid;
  } const cases[] = {{f, interval(0.0, 1.0), inf, false},   {f, interval(0.0, 0.5), inf, false},
                     {f, interval(0.05, 1.0), inf, false},  {f, interval(0.2, 1.0), inf, true},
                     {f, interval(0.06, 1.0), 0.5, true},   {f, interval(0.04, 1.0), 0.5, false},
                     {f, interval::empty(), inf, true},     {x1, interval(0.0, 0.85), inf, true},
                     {x1, interval(0.05, 1.0), inf, false}};
  for (auto const& c : cases) {
    std::vector<interval> after = before;
    after[c.node] = c.after;
    EXPECT_EQ(relaxation_paid(m, before, after, c.best), c.paid) << c.node << ' ' << c.after << ' ' << c.best;
  }
}

TEST(ProcessBox, AMarkedInfeasibleBoxIsFinishedAtOnce) {
  prepared_problem p(problems + "camel.gms");
  p.node->infeasible = true;
  zeph::tristate_e feas = zeph::undetermined;
  bool first = true;
  EXPECT_EQ(ProcessBox(p.s, zeph::certainly_feasible, feas, first), box_infeasible);
  EXPECT_FALSE(first);
}

// Propagation and the LP bounds narrow the box's objective range over its
// feasible points; when the enclosure of the objective over the box misses
// that range, the box holds no feasible point. Its range left empty must
// finish it: kept, it would read as an unknown objective and hold the
// certified bound at -inf. Both boxes hold a minimizer of the six-hump
// camel (value about -1.0316): the range below -50 misses it, the one
// about it does not.
TEST(ProcessBox, AnObjectiveRangeMissingTheEnclosureFinishesTheBox) {
  for (bool const disjoint : {true, false}) {
    prepared_problem p(problems + "camel.gms");
    ASSERT_EQ(p.pre, 0);
    p.params.strat.cp = 0;
    p.params.strat.linrel = false;
    p.fbest = 1e300;
    p.var_range(0) = interval(0.05, 0.15);
    p.var_range(1) = interval(-0.75, -0.65);
    p.node->ranges.at(p.model().objective()->node_num) = disjoint ? interval(-100, -50) : interval(-1.1, -1);
    p.engine.update_engine(p.node);
    zeph::tristate_e feas = zeph::undetermined;
    bool first = false;
    SCOPED_TRACE(disjoint ? "range below the enclosure" : "range within it");
    EXPECT_EQ(ProcessBox(p.s, zeph::undetermined, feas, first), disjoint ? box_infeasible : box_kept);
    EXPECT_TRUE(zeph_hcs::problem_session::of(p.db.get_local_copy()).solutions.empty());
  }
}

// Past the time limit the steps after the centre's analysis are left
// undone: a large model's would run on for seconds. The box is kept as it
// came (propagation would take x2 to about [0, 2]), with no gradient
// enclosed.
TEST(ProcessBox, PastTheTimeLimitTheBoxIsKeptAsItCame) {
  prepared_problem p(problems + "product_budget.gms");
  ASSERT_EQ(p.pre, 0);
  p.params.start_time = std::time(nullptr) - 100;
  p.params.clock_start = std::chrono::steady_clock::now() - std::chrono::seconds(100);
  p.params.time_limit = 1;
  zeph::tristate_e feas = zeph::undetermined;
  bool first = true;
  EXPECT_EQ(ProcessBox(p.s, zeph::undetermined, feas, first), box_kept);
  EXPECT_EQ(p.params.stop, zeph_hcs::stop_cause::time_limit);
  EXPECT_EQ(p.stats.ngev, 0);
  EXPECT_EQ(p.var_range(1).sup(), 4.0) << p.var_range(1);
  zeph_hcs::restore_budget(p.params);
}

TEST(ProcessBox2, RefusedWithoutAHigherOrderForm) {
  prepared_problem p(problems + "camel.gms");
  EXPECT_THAT([&] { ProcessBox2(p.s, zeph::certainly_feasible); },
              ::testing::Throws<zeph::api_exception>(::testing::AllOf(
                  ::testing::Property(&zeph::api_exception::type, zeph::api_strategy_error),
                  ::testing::Property(&zeph::api_exception::message,
                                      "qix_engine: internal error. ProcessBox2 should be called only whengrad_hev_prod "
                                      "is set or centered forms of order 2 are used"))));
}

// A box whose every range is two neighbouring doubles cannot be cut: it must
// be kept as a solution box, not dropped from the search.
TEST(SplitChosenBox, AnUnsplittableBoxBecomesASolutionBox) {
  prepared_problem p(problems + "camel.gms");
  p.var_range(0) = interval(1.0, std::nextafter(1.0, 2.0));
  p.var_range(1) = interval(0.0, std::nextafter(0.0, 1.0));
  unsigned const id = p.node->node_id;
  std::vector<unsigned> children{99};
  split_chosen_box(p.s, children);
  EXPECT_TRUE(children.empty());
  EXPECT_FALSE(p.graph->holds(id));
  auto const& solutions = zeph_hcs::problem_session::of(p.db.get_local_copy()).solutions;
  ASSERT_EQ(solutions.size(), 1u);
  EXPECT_EQ(solutions.front().node_id, id);
}

TEST(SplitChosenBox, AWideBoxGetsTwoChildren) {
  prepared_problem p(problems + "camel.gms");
  std::vector<unsigned> children;
  split_chosen_box(p.s, children);
  EXPECT_EQ(children.size(), 2u);
  EXPECT_LT(children.front(), children.back());
}

TEST(StrategyPre, AnInfeasibleStartSettlesTheProblem) {
  zeph_test::loaded_problem p(problems + "camel.gms");
  p.node->infeasible = true;
  EXPECT_EQ(strategy_pre(p.params, p.node, p.db), 1);
}

}  // namespace
