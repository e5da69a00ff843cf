// The comparison hooks' values on loaded problems.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <random>

#include "api/delta_bound.hpp"
#include "platform/strategy/comparison_hooks.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"
#include "tests/support/model_point_eval.hpp"

namespace {

using zeph::interval;
// Each hook test loads a problem, sets ranges on its work node by hand, calls a hook directly on
// that node and reads the result back by column name from the row the hook filled. Objective
// bounds are checked against sampled function values and against the deltas and certificates the
// hook offers. Pending status is checked against hand-computed numbers, then by comparing a
// long-lived hook with a new one. No search runs, so the ranges set in a test are the hook's whole
// input box.
constexpr double inf = std::numeric_limits<double>::infinity();

// A missing column records a failure and still returns 0.0, so the caller goes on; the test fails
// even where 0.0 is the expected value.
double column(zeph::dbt_row const& row, char const* name) {
  for (kelp::col_spec const& c : row.columns)
    if (c.name == name) {
      double v = 0.0;
      c.column.as<double>()->get(v);
      return v;
    }
  ADD_FAILURE() << "no column " << name;
  return 0.0;
}

std::string const examples = ZEPH_SOURCE_DIR "/examples/";

// A problem file loaded through the toolkit.
struct loaded_problem : toolkit_test::loaded_problem {
  explicit loaded_problem(std::string const& path) : toolkit_test::loaded_problem(text_of(path)) {}
  // Static because it runs to produce the base class's argument, before any part of the object
  // exists. A path that cannot be opened yields an empty text here, not an error.
  static std::string text_of(std::string const& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST(ObjboundsHook, ReevaluatedBoundsHoldTheObjectiveAtSampledPoints) {
  loaded_problem p(ZEPH_SOURCE_DIR "/tests/quistor/problems/camel.gms");
  zeph::model const& m = p.model();
  std::mt19937 random(7);
  // A wide range, a narrow one and a single point; in the last, every sample has x1 = 1.
  for (interval const& x1 : {interval(-3, 3), interval(-0.5, 0.25), interval(1, 1)}) {
    p.var(0) = x1;
    p.var(1) = interval(-0.75, 0.5);
    // The round before left its narrowed objective range on the node. It belongs to another x1, so
    // it is widened to the whole line before the hook computes bounds for this box.
    p.node->ranges[m.objective()->node_num] = interval(-inf, inf);
    zeph::objbounds_comp_hook const hook("objbounds", true, true);
    zeph::dbt_row row;
    std::list<zeph::delta> deltas;
    std::list<zeph::certificate> certificates;
    hook(*p.node, row, &deltas, &certificates);
    double const low = column(row, "obj lowbound"), up = column(row, "obj upbound");
    EXPECT_EQ(column(row, "obj diameter"), interval(low, up).diam());
    ASSERT_EQ(deltas.size(), 1u);
    ASSERT_EQ(certificates.size(), 1u);
    EXPECT_EQ(certificates.front()->get_contents(), "rigorous module objbounds_hook");
    // The cast to a reference throws std::bad_cast if the delta is of another kind, which fails
    // the test.
    auto const& bound = dynamic_cast<zeph::bound_delta const&>(*deltas.front());
    EXPECT_EQ(bound.indices, std::vector<unsigned>{m.objective()->node_num});
    for (int k = 0; k < 200; ++k) {
      std::vector<double> x(m.number_of_variables(), 0.0);
      x[0] = std::uniform_real_distribution<double>(x1.inf(), x1.sup())(random);
      x[1] = std::uniform_real_distribution<double>(-0.75, 0.5)(random);
      // Point values are indexed by node number, not by variable number, hence the lookup through
      // the objective's node.
      double const f = zeph::testing::point_values(m, x)[m.objective()->node_num];
      EXPECT_LE(low, f);
      EXPECT_GE(up, f);
    }
    // Offered again on the narrowed range, nothing changes: no new delta.
    p.node->ranges[m.objective()->node_num] = bound.new_ranges.front();
    // The variable bound refers to a delta reached through this list, so its range is copied to
    // the node before the list is cleared.
    deltas.clear();
    certificates.clear();
    hook(*p.node, row, &deltas, &certificates);
    EXPECT_TRUE(deltas.empty());
  }
}

TEST(ObjboundsHook, WithoutReevaluationTheStoredRangeIsReported) {
  loaded_problem p(examples + "convex_quadratic.gms");
  // The range is set without regard to the variables, so getting exactly 2, 5 and 5 - 2 = 3 back
  // shows that nothing was recomputed.
  p.node->ranges[p.model().objective()->node_num] = interval(2, 5);
  zeph::dbt_row row;
  std::list<zeph::delta> deltas;
  std::list<zeph::certificate> certificates;
  zeph::objbounds_comp_hook("objbounds")(*p.node, row, &deltas, &certificates);
  EXPECT_EQ(column(row, "obj lowbound"), 2.0);
  EXPECT_EQ(column(row, "obj upbound"), 5.0);
  EXPECT_EQ(column(row, "obj diameter"), 3.0);
  EXPECT_TRUE(deltas.empty());
}

struct pending_case {
  interval x1, x2;
  double expected;
};

TEST(PendingStatusHook, MeasuresHowFarConstraintEnclosuresStickOut) {
  // sqr(x1) + sqr(x2) = 2
  loaded_problem p(examples + "circle_equality.gms");
  // In the first case the squares lie in [0, 1] and [1, 4], so their sum is [1, 5]: 1 below and 3
  // above the required 2, together 4. In the second the sum is exactly 2, giving 0. In the third
  // it is [4, 5], which misses 2 altogether, and the status is -inf.
  for (pending_case const& c : {pending_case{interval(0, 1), interval(1, 2), 4.0},
                                pending_case{interval(1, 1), interval(1, 1), 0.0},
                                pending_case{interval(2, 2), interval(0, 1), -inf}}) {
    p.var(0) = c.x1;
    p.var(1) = c.x2;
    zeph::dbt_row row;
    zeph::pending_status_comp_hook("pending_status")(*p.node, row, nullptr, nullptr);
    EXPECT_EQ(column(row, "pending status"), c.expected);
  }
}

// One hook over a run of boxes that differ from the last in one or two
// variables, as a split's children do, gives the status a fresh hook gives.
TEST(PendingStatusHook, ReusedEnclosuresGiveTheStatusOfAFreshWalk) {
  // Every variable occurs in at least two equations but in none of the cases in all five, so
  // changing one alters several enclosures and leaves others as they were.
  toolkit_test::loaded_problem p(R"(
Variables x1, x2, x3, x4, objvar;
Equations e1, e2, e3, e4, e5;
e1.. x1*x2 + sqr(x3) =E= 1;
e2.. exp(x2) - x4 =E= 0.5;
e3.. x3 + x4 =E= 1;
e4.. sqr(x1) + sqr(x4) =E= 1.5;
e5.. objvar =E= x1 + x2;
x1.lo = -2; x1.up = 2; x2.lo = -2; x2.up = 2;
x3.lo = -2; x3.up = 2; x4.lo = -2; x4.up = 2;
Model m /all/;
Solve m using NLP minimizing objvar;
)");
  unsigned const n = 4;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> point(-2.0, 2.0);
  std::uniform_int_distribution<unsigned> which(0, n - 1);
  zeph::pending_status_comp_hook const kept("pending_status");
  // Steps divisible by 5 make two draws, other multiples of 7 none, the rest one; step 35 makes
  // two, as 5 is tested first. Two draws may hit the same variable. Ranges are not reset, so
  // changes build up over the run.
  for (int step = 0; step < 60; ++step) {
    // Mostly one variable changes, now and then two or none.
    for (int k = step % 5 == 0 ? 2 : step % 7 == 0 ? 0 : 1; k > 0; --k) {
      double const a = point(random), b = point(random);
      p.var(which(random)) = interval(std::min(a, b), std::max(a, b));
    }
    zeph::dbt_row reused, fresh;
    kept(*p.node, reused, nullptr, nullptr);
    zeph::pending_status_comp_hook("pending_status")(*p.node, fresh, nullptr, nullptr);
    // The comparison is exact, with no tolerance; two statuses of -inf count as equal, so
    // infeasible boxes are covered too.
    EXPECT_EQ(column(reused, "pending status"), column(fresh, "pending status")) << "step " << step;
  }
}

TEST(RigorousModuleCertificate, EqualOnlyForTheSameModule) {
  // The first two are separate objects with the same name, so their equality must come from the
  // content and not from identity.
  zeph::rigorous_module_certificate const a("objbounds_hook"), b("objbounds_hook"), c("other");
  zeph::no_certificate const no;
  // Compared as the search compares them: through the base.
  zeph::certificate_base const& none = no;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(a != none);
  // The mixed comparison is tried in both orders, since one that dispatches on its left operand
  // would run different code for each.
  EXPECT_TRUE(none != a);
  EXPECT_TRUE(a.verify(zeph::work_node()));
}

}  // namespace
