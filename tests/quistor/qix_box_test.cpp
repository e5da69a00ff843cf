// Feasibility, monotonicity, Newton, bisection, propagation and point
// analysis on boxes of small problems whose answers are known.

#include <cmath>

#include "api/delta_bound.hpp"
#include "api/delta_split.hpp"
#include "api/delta_table.hpp"
#include "api/exceptions.hpp"
#include "api/kelp_table.hpp"
#include "tests/quistor/qix_fixture.hpp"

namespace zeph_im::testing {
namespace {

// Runs the engine's box services one at a time on small models and judges each by the answer's
// code, its proposed deltas and the values left in the engine. A test builds a model from text,
// sets a box and asks. The monotonicity and Newton tests receive derivative enclosures as control
// data, which with_gradient and with_hessian compute on the current box, so the box must be set
// before they are called. The same code means different things to different services. The first
// delta is read as a bound change here, which needs an answer with at least one delta and throws
// if it is of another kind.
zeph::bound_delta const& bounds_of(zeph::ie_return_type const& a) {
  return dynamic_cast<zeph::bound_delta const&>(*a.deltas.front());
}

// Evaluates the objective and its gradient without the centered form and packs the gradient for
// the next request. The enclosure holds only for the box set at the time of the call, so it must
// be computed again after each set_box. The evaluation also leaves the objective's range in the
// engine, which UndefinedCentreNarrowsNothing reads.
zeph::control_data with_gradient(qix_problem& p) {
  zeph::control_data g;
  g.set("grad_eval_mode", zeph::basic_alltype(1));
  g.set("with_centered_form", zeph::basic_alltype(false));
  p.ask(qix_service::obj_fgeval, g);
  zeph::control_data cd;
  cd.set("gradfx", value(p.engine->gradient));
  return cd;
}

// Passes on the Hessian alone; no gradient or centre value is handed to the Newton test along with
// it.
zeph::control_data with_hessian(qix_problem& p) {
  zeph::control_data h;
  h.set("hess_eval_mode", zeph::basic_alltype(0));
  p.ask(qix_service::obj_heval, h);
  zeph::control_data cd;
  cd.set("hessfx", zeph::basic_alltype(p.engine->hessian));
  return cd;
}

TEST(QixBox, ConstraintFeasibility) {
  qix_problem p(problem(
      "Variables x, y, obj; x.lo = -5; x.up = 5; y.lo = -5; y.up = 5;\n"
      "Equations e0, e1, e2; e0.. obj =e= x;\n"
      "e1.. x + y =l= 1; e2.. x*y =g= -1;"));
  // Code 100 means both rows hold on the whole box, 1 that this is undecided, 0 that no point can
  // satisfy them. In the first case x + y is at most 0.4 and x*y at least 0; in the second x + y
  // runs from 0 to 2.2, across the bound 1. In the third x + y is [-1, 2.5], but x*y is at most
  // -3, below -1.
  struct {
    box x;
    int code;
    char const* delta;
  } const cases[] = {
      {{interval(0, 0.2), interval(0, 0.2)}, 100, "change bounds"},
      {{interval(0, 2), interval(0, 0.2)}, 1, "change bounds"},
      // e1 undetermined, then e2 violated everywhere.
      {{interval(2, 4), interval(-3, -1.5)}, 0, "infeasible"},
      // Touching the bound at a single point is not infeasible.
      {{interval(1, 2), interval(0, 0)}, 1, "change bounds"},
  };
  for (auto const& c : cases) {
    p.set_box(c.x);
    const auto a = p.ask(qix_service::cstr_feval);
    EXPECT_EQ(a.code, c.code);
    ASSERT_EQ(a.deltas.size(), 1u);
    EXPECT_EQ(a.deltas.front()->action(), c.delta);
  }
  // Without the check the rows are still evaluated: on the last box, [1, 2] x [0, 0], x + y
  // reaches 2, and that end is stored as computed, not cut to the row's bound 1.
  zeph::control_data unchecked;
  unchecked.set("with_feas_check", zeph::basic_alltype(false));
  const auto a = p.ask(qix_service::cstr_feval, unchecked);
  EXPECT_EQ(a.state, "box feasibility is unchecked");
  EXPECT_EQ(p.engine->cstr_ranges[0].hi, 2.0);
}

TEST(QixBox, MonotonicityEliminatesOrFixesAtTheRightBound) {
  qix_problem p(problem(
      "Variables x, y, obj; x.lo = -10; x.up = 10; y.lo = -1; y.up = 1;\n"
      "Equations e0; e0.. obj =e= -x + sqr(y);"));
  // The objective falls as x grows, and 3 is short of the declared bound 10, so better points lie
  // outside this box and it can be dropped.
  p.set_box({interval(2, 3), interval(-1, 1)});
  EXPECT_EQ(p.ask(qix_service::monotonicity_test, with_gradient(p)).code, 0);
  p.set_box({interval(9, 10), interval(-1, 1)});
  // Here x reaches its declared bound, so the optimum may be in the box and x is fixed at 10. The
  // derivative in y, [-2, 2], contains zero, so only x appears in the delta.
  const auto a = p.ask(qix_service::monotonicity_test, with_gradient(p));
  ASSERT_EQ(a.code, 1);
  EXPECT_EQ(bounds_of(a).indices, std::vector<unsigned>{p.model->var(0)->node_num});
  EXPECT_EQ(bounds_of(a).new_ranges.front().lo, 10.0);
  EXPECT_EQ(bounds_of(a).new_ranges.front().hi, 10.0);
}

// minimise x subject to x^2 >= 1 (x >= 1 on the bounds): a box on the
// constraint's boundary holds the optimum although the gradient never
// vanishes.
TEST(QixBox, ActiveConstraintKeepsTheOptimum) {
  qix_problem p(problem(
      "Variables x, obj; x.lo = 0; x.up = 10;\n"
      "Equations e0, e1; e0.. obj =e= x; e1.. sqr(x) =g= 1;"));
  p.set_box({interval(1, 2)});
  // The box's lower end 1 is not the declared bound of x. Only the row stops x there, so a test
  // that looked at variable bounds alone would wrongly drop the box.
  ASSERT_EQ(p.model->var(0)->bounds.lo, 0.0);
  const auto a = p.ask(qix_service::monotonicity_test, with_gradient(p));
  ASSERT_EQ(a.code, 1);
  EXPECT_EQ(bounds_of(a).new_ranges.front().lo, 1.0);
  EXPECT_EQ(bounds_of(a).new_ranges.front().hi, 1.0);
  // The gradient is 1 everywhere, so the argument that a minimizer needs a zero gradient would
  // discard the optimum at x = 1. The Newton test has to leave the box as it is.
  const auto n = p.ask(qix_service::Newton_test, with_hessian(p));
  EXPECT_EQ(n.code, 1);
  EXPECT_TRUE(n.deltas.empty());
  // Not certainly feasible: nothing may be fixed.
  p.set_box({interval(0.5, 2)});
  // On this box sqr(x) runs from 0.25 to 4, and fixing x at its lower end 0.5 would pick a point
  // that breaks the row.
  EXPECT_EQ(p.ask(qix_service::monotonicity_test, with_gradient(p)).code, 2);
  // Every constraint strictly satisfied: the box can go.
  p.set_box({interval(2, 3)});
  EXPECT_EQ(p.ask(qix_service::monotonicity_test, with_gradient(p)).code, 0);
}

// The tests that argue from a one-signed gradient or a vanishing one need
// the model defined and smooth on the whole box; sqrt(x) =l= 2 on the
// declared [-1, 1] has its optimum where the domain of sqrt ends.
TEST(QixBox, DomainEdgeStopsTheSmoothTests) {
  qix_problem p(problem(
      "Variables x, obj; x.lo = -1; x.up = 1;\n"
      "Equations e0, e1; e0.. obj =e= x; e1.. sqrt(x) =l= 2;"));
  p.set_box({interval(0, 1)});
  EXPECT_EQ(p.ask(qix_service::cstr_feval).code, 100);  // sqrt has a value at 0
  // The slope of sqrt is unbounded at 0. Dropping the box because 0 is not the declared bound -1
  // would lose the optimum, which is x = 0.
  EXPECT_EQ(p.ask(qix_service::monotonicity_test, with_gradient(p)).code, 2);
  p.set_box({interval(0.5, 1)});
  // Away from 0 the row is smooth and has slack, since sqrt(x) is at most 1, so the one-signed
  // gradient is enough to drop the box.
  EXPECT_EQ(p.ask(qix_service::monotonicity_test, with_gradient(p)).code, 0);
  // Points without a value satisfy no constraint.
  p.set_box({interval(-0.5, 1)});
  // Where sqrt is defined its values, [0, 1], all meet the bound 2; the negative part of the box
  // alone keeps the answer from being 100.
  EXPECT_EQ(p.ask(qix_service::cstr_feval).code, 1);
}

TEST(QixBox, PoleStopsTheSmoothTests) {
  qix_problem p(problem(
      "Variables x, y, obj; x.lo = 0; x.up = 1; y.lo = -1; y.up = 1;\n"
      "Equations e0; e0.. obj =e= 1/(x - 0.3) + sqr(y);"));
  // Decreasing in x on both sides of the pole, but the values left of it
  // are the lowest.
  p.set_box({interval(0.2, 0.4), interval(-0.5, 0.5)});
  // Code 2 changes nothing. Dropping the box because x could grow past 0.4 would lose the values
  // just left of 0.3, which have no lower limit.
  EXPECT_EQ(p.ask(qix_service::monotonicity_test, with_gradient(p)).code, 2);
  const auto n = p.ask(qix_service::Newton_test, with_hessian(p));
  EXPECT_EQ(n.code, 1);
  EXPECT_TRUE(n.deltas.empty());
  // Clear of the pole the objective is smooth and decreasing, and 0.6 is short of the declared
  // bound 1, so the box can go.
  p.set_box({interval(0.5, 0.6), interval(-0.5, 0.5)});
  EXPECT_EQ(p.ask(qix_service::monotonicity_test, with_gradient(p)).code, 0);
}

// log of the point 0 encloses as -inf rather than as nothing: the point
// must not be certified all the same.
TEST(QixBox, PointOutsideTheDomainIsNotCertified) {
  qix_problem p(problem(
      "Variables x, obj; x.lo = 0; x.up = 1;\n"
      "Equations e0, e1; e0.. obj =e= x; e1.. arctan(log(x)) =l= 1;"));
  // A limit this high makes either point an improvement, so only the domain can cause the refusal.
  // At x = 0 arctan turns the -inf into about -1.57, which would meet the row's bound 1.
  p.set_fmin(100);
  p.set_box({interval(0, 0)});
  EXPECT_EQ(p.ask(qix_service::point_analyze).code, 1);
  p.set_box({interval(0.5, 0.5)});
  EXPECT_EQ(p.ask(qix_service::point_analyze).code, 100);
}

// The only minimum is 0 at (1, 2), and the Hessian is constant, so the expected results below can
// be worked out by hand.
std::string const bowl = problem(
    "Variables x, y, obj; x.lo = -10; x.up = 10; y.lo = -10; y.up = 10;\n"
    "Equations e0; e0.. obj =e= sqr(x - 1) + sqr(y - 2);");

TEST(QixBox, NewtonEliminatesAndContracts) {
  qix_problem p(bowl);
  // Both derivatives are at least 2 here, so no point has a zero gradient, and no side of the box
  // touches a declared bound.
  p.set_box({interval(3, 4), interval(3, 4)});
  EXPECT_EQ(p.ask(qix_service::Newton_test, with_hessian(p)).code, 0);
  // The centre is (1.1, 2.05). For a quadratic one Newton step from there lands on (1, 2) up to
  // rounding, hence the tiny widths asked for below.
  p.set_box({interval(0.5, 1.7), interval(1.2, 2.9)});
  const auto a = p.ask(qix_service::Newton_test, with_hessian(p));
  ASSERT_EQ(a.code, 1);
  ASSERT_EQ(a.deltas.size(), 1u);
  auto const& d = bounds_of(a);
  ASSERT_EQ(d.new_ranges.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(d.new_ranges[i].contains(i + 1.0));
    EXPECT_LT(d.new_ranges[i].width(), 1e-6);
  }
  EXPECT_EQ(p.engine->nfev, 1);
  EXPECT_EQ(p.engine->ngev, 1);
}

// sqrt(x^2 - 1) is undefined at the centre 0 of [-2, 2] but defined at its
// ends: no form about the centre may empty the box.
TEST(QixBox, UndefinedCentreNarrowsNothing) {
  qix_problem p(problem(
      "Variables x, obj; x.lo = -3; x.up = 3;\n"
      "Equations e0; e0.. obj =e= sqrt(sqr(x) - 1);"));
  p.set_box({interval(-2, 2)});
  zeph::control_data cd = with_gradient(p);
  // Kept aside because the requests below overwrite the engine's range. Over the box it must
  // include sqrt(3), the value at both ends.
  const interval F = p.engine->f;
  ASSERT_FALSE(F.is_empty());
  EXPECT_EQ(p.ask(qix_service::Newton_test, with_hessian(p)).code, 1);
  // The centered forms are given a wide but finite Hessian, the centre 0 and an empty value there.
  // A form built on that empty value would be empty too, and intersecting F with it would lose
  // sqrt(3).
  linalg::matrix<interval> H(1, 1);
  H(0, 0) = interval(-1e10, 1e10);
  cd.set("hessfx", zeph::basic_alltype(H));
  cd.set("center", value({interval(0.0)}));
  cd.set("fv_center", zeph::basic_alltype(interval::empty()));
  cd.set("f", zeph::basic_alltype(F));
  for (char const* s : {qix_service::cent_form_update0, qix_service::cent_form_update,
                        qix_service::cent_form_update2}) {
    p.ask(s, cd);
    EXPECT_TRUE(p.engine->f.contains(std::sqrt(3.0))) << s;
  }
  // The same must hold when the evaluation builds the centered form itself instead of being handed
  // its parts.
  cd.set("with_centered_form", zeph::basic_alltype(true));
  cd.set("grad_eval_mode", zeph::basic_alltype(0));
  p.ask(qix_service::obj_fgeval, cd);
  EXPECT_TRUE(p.engine->f.contains(std::sqrt(3.0)));
}

TEST(QixBox, BisectionAndInteriority) {
  qix_problem p(bowl);
  p.set_box({interval(0, 1), interval(0, 1)});
  auto a = p.ask(qix_service::bisection);
  auto const& s = dynamic_cast<zeph::split_delta const&>(*a.deltas.front());
  ASSERT_EQ(s.branches.size(), 2u);
  // Code 1 means the box keeps clear of the declared bounds; further down, x starting at -10
  // touches one and gives 0.
  EXPECT_EQ(p.ask(qix_service::interior_start).code, 1);

  zeph::control_data cd;
  cd.set("update objective bounds", zeph::basic_alltype(true));
  // The reference s points into the answer replaced here, so it must not be read from this line
  // on.
  a = p.ask(qix_service::bisection, cd);
  // One evaluation for each half.
  EXPECT_EQ(p.engine->nfev, 2);
  auto const& u = dynamic_cast<zeph::split_delta const&>(*a.deltas.front());
  // Over [0, 0.5] x [0, 1] the objective lies in [1.25, 5].
  auto const& first = dynamic_cast<zeph::bound_delta const&>(*u.branches.front().front());
  EXPECT_EQ(first.new_ranges[0].hi, 0.5);
  EXPECT_TRUE(first.new_ranges[1].contains(1.25) && first.new_ranges[1].contains(5.0));

  p.set_box({interval(-10, 1), interval(0, 1)});
  EXPECT_EQ(p.ask(qix_service::interior_start).code, 0);
  // An unbounded side has no midpoint to split at, and the request throws instead of choosing one.
  p.var(0) = interval(0, std::numeric_limits<double>::infinity());
  EXPECT_THROW(p.ask(qix_service::bisection), zeph::inference_engine_exception);
}

TEST(QixBox, PropagationNarrowsAndProvesEmptiness) {
  qix_problem p(problem(
      "Variables x, obj; x.lo = 0; x.up = 10;\n"
      "Equations e0, e1; e0.. obj =e= sqr(x - 3); e1.. sqr(x) =l= 1;"));
  p.set_fmin(100);
  // Propagation only proposes its changes: neither the node's delta table nor its list of applied
  // deltas may grow.
  const std::size_t deltas_before = p.node.delta_table->row_count();
  const auto a = p.ask(qix_service::constraint_propagation);
  EXPECT_TRUE(a.information.sfind("box_changed").nb());
  const interval x = bounds_of(a).new_ranges.front();
  // The row allows x in [0, 1]. The new upper end may exceed 1 slightly, but never fall below it,
  // since x = 1 is feasible.
  EXPECT_EQ(x.lo, 0.0);
  EXPECT_GE(x.hi, 1.0);
  EXPECT_LT(x.hi, 1.02);
  EXPECT_EQ(p.node.delta_table->row_count(), deltas_before);
  EXPECT_TRUE(p.node.applied.empty());

  // The full propagation also hands on the ranges it narrowed below the
  // variables: here sqr(x), within its row's bound 1.
  zeph::control_data full;
  full.set("full_prop", zeph::basic_alltype(true));
  const auto b = p.ask(qix_service::constraint_propagation, full);
  const zeph::bound_delta& narrowed = bounds_of(b);
  ASSERT_EQ(narrowed.indices.size(), narrowed.new_ranges.size());
  // The deltas are applied to a copy, so the work node stays as it was, and by intersection, so a
  // proposed range can only narrow what is there.
  std::vector<interval> after = p.node.ranges;
  bool below_variables = false;
  for (std::size_t i = 0; i < narrowed.indices.size(); ++i) {
    const unsigned k = narrowed.indices[i];
    after.at(k).intersectwith(narrowed.new_ranges[i]);
    below_variables = below_variables || p.model->node(k).function_type != zeph::EXPRINFO_VARIABLE;
  }
  EXPECT_TRUE(below_variables);
  const interval fx = after[p.model->var(0)->node_num];
  EXPECT_EQ(fx.lo, 0.0);
  EXPECT_LT(fx.hi, 1.02);

  // The rows ask for x >= 2 and x <= 1 at once, so no point is left. The answer carries no delta,
  // so bounds_of must not be called on it.
  qix_problem q(problem(
      "Variables x, obj; x.lo = 0; x.up = 10;\n"
      "Equations e0, e1, e2; e0.. obj =e= x; e1.. sqr(x) =g= 4; e2.. sqr(x) =l= 1;"));
  q.set_fmin(100);
  const auto c = q.ask(qix_service::constraint_propagation);
  EXPECT_EQ(c.code, 1);
  EXPECT_TRUE(c.deltas.empty());
}

TEST(QixBox, PointAnalysis) {
  qix_problem p(bowl);
  // With no method named, the point tried is the box's midpoint, here (1, 0), where the objective
  // is 0 + 4 = 4.
  p.set_box({interval(0, 2), interval(-1, 1)});
  p.set_fmin(100);
  auto a = p.ask(qix_service::point_analyze);
  ASSERT_EQ(a.code, 100);
  EXPECT_EQ(p.engine->point[0].lo, 1.0);
  EXPECT_EQ(p.engine->point[1].lo, 0.0);
  EXPECT_EQ(a.deltas.front()->action(), "add point");
  p.set_fmin(4.0);  // f at (1, 0) is exactly 4: no improvement
  EXPECT_EQ(p.ask(qix_service::point_analyze).code, 2);

  p.set_fmin(100);
  p.set_box({interval(-10, 10), interval(-10, 10)});
  // The local solve starts from the given point rather than the midpoint (0, 0), whose value 5
  // would also beat the limit 100; the closeness to (1, 2) shows that the solve really ran.
  zeph::control_data cd;
  cd.set("mthd", zeph::basic_alltype(std::string("locopt")));
  cd.set("x_start", zeph::basic_alltype(std::vector<double>{-8.0, 9.0}));
  // Also leaves the gradient at the point found in the engine, where it must nearly vanish.
  cd.set("with_gradeval", zeph::basic_alltype(true));
  a = p.ask(qix_service::point_analyze, cd);
  ASSERT_EQ(a.code, 100);
  EXPECT_NEAR(p.engine->point[0].lo, 1.0, 1e-6);
  EXPECT_NEAR(p.engine->point[1].lo, 2.0, 1e-6);
  EXPECT_LT(p.engine->f.hi, 1e-10);
  EXPECT_LT(std::abs(p.engine->gradient[0].lo), 1e-5);

  // An unknown method name is an error, not a reason to fall back to the midpoint.
  cd.set("mthd", zeph::basic_alltype(std::string("newton")));
  EXPECT_THROW(p.ask(qix_service::point_analyze, cd), zeph::inference_engine_exception);
}

}  // namespace
}  // namespace zeph_im::testing
