// Interval Hessian-vector products: the forward Taylor sweep and the backward
// adjoint sweep, run through their bundle.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "api/evaluators/ihess_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/exceptions.hpp"
#include "tests/support/derivative_cases.hpp"

namespace zeph {
namespace {

using test::derivative_case;
using test::encloses;
using test::hyperdual;

double const inf = std::numeric_limits<double>::infinity();

// Results of both sweeps, copied out of the evaluator bundle so that they outlive it.
struct product {
  diffI value;  // value and derivative along the direction
  std::vector<interval> gradient, hessian_direction;
};

// One forward and one backward sweep from root over box along direction d.
product hessian_vector_product(model const& m, model::walker root, std::vector<interval> const& box,
                               std::vector<double> const& d, bool intersect = false) {
  // The bundle receives this vector by address, so it has to stay alive until both sweeps are
  // done.
  std::vector<interval> ranges(m.number_of_nodes(), interval(-inf, inf));
  zeph_im::ihess_eval he(&m, &ranges, static_cast<int>(box.size()));
  for (std::size_t v = 0; v < box.size(); ++v) {
    // Each variable is seeded with its interval and, as a point interval, its component of d. The
    // forward sweep then carries the derivative along d as the second component, the sum of d[v]
    // times partial v.
    he.directions[v][0] = box[v];
    he.directions[v][1] = interval(d[v]);
  }
  he.forward_eval.eval_data.intersect_ranges = intersect;
  // The forward sweep must run first, since the backward sweep works from what it left in the
  // bundle. The backward walk's results are read from grad_out and hv_out, not from a return
  // value.
  auto const r = recursive_short_cut_walk(root, he.forward_eval);
  recursive_short_cut_walk(root, he.backward_eval);
  return {r.value, he.grad_out, he.hv_out};
}

// Keeps the model together with the root that refers to its nodes, so that the root is not used
// after its model is gone.
struct built {
  model m;
  model::walker root;
  explicit built(derivative_case const& c) {
    auto x = m.add_variable("x", c.x);
    auto y = m.add_variable("y", c.y);
    root = c.build(m, x, y);
  }
};

// Both components are nonzero and differ in size and sign, so each entry of the product mixes both
// Hessian columns: entry 0 is 0.7 H00 - 1.3 H01. A dropped or swapped cross term would show.
std::vector<double> const direction = {0.7, -1.3};

class HessianSweeps : public ::testing::TestWithParam<derivative_case> {};

// At sampled points of the box, the forward value and directional derivative
// and the backward gradient and Hessian times direction contain the exact
// values of the reference.
TEST_P(HessianSweeps, EncloseExactDerivativesAtSampledPoints) {
  derivative_case const& c = GetParam();
  built const b(c);
  product const p = hessian_vector_product(b.m, b.root, {c.x, c.y}, direction);
  for (int j = 0; j < 2; ++j) {
    // An unbounded interval would contain any reference value and make the checks below
    // meaningless, so finite ends are required first.
    EXPECT_TRUE(std::isfinite(p.gradient[j].lo) && std::isfinite(p.gradient[j].hi));
    EXPECT_TRUE(std::isfinite(p.hessian_direction[j].lo) &&
                std::isfinite(p.hessian_direction[j].hi));
  }
  std::mt19937_64 rng(7);
  for (double px : test::sample_points(c.x, 5, rng))
    for (double py : test::sample_points(c.y, 5, rng))
      for (int j = 0; j < 2; ++j) {
        // The first direction is the unit vector of variable j and the second is the product's
        // direction. So r.a is partial j, r.b the derivative along the direction, and r.c the
        // mixed second derivative, which is entry j of the Hessian times the direction.
        hyperdual const r = c.reference(hyperdual::variable(px, j == 0, direction[0]),
                                        hyperdual::variable(py, j == 1, direction[1]));
        SCOPED_TRACE("point " + std::to_string(px) + ", " + std::to_string(py));
        EXPECT_TRUE(encloses(p.value[0], r.v));
        EXPECT_TRUE(encloses(p.value[1], r.b));
        EXPECT_TRUE(encloses(p.gradient[j], r.a));
        EXPECT_TRUE(encloses(p.hessian_direction[j], r.c));
      }
}

// At the midpoint, the product agrees with central differences of the
// gradient along the direction.
TEST_P(HessianSweeps, ProductMatchesDifferencesOfGradients) {
  derivative_case const& c = GetParam();
  built const b(c);
  double const mx = c.x.mid(), my = c.y.mid(), h = 1e-6;
  auto gradient_at = [&](double t) {
    // Both variables move together along the direction, so differencing the gradients approximates
    // the whole product and not a single Hessian column.
    double const x = mx + t * direction[0], y = my + t * direction[1];
    return hessian_vector_product(b.m, b.root, {interval(x), interval(y)}, direction).gradient;
  };
  product const at_mid =
      hessian_vector_product(b.m, b.root, {interval(mx), interval(my)}, direction);
  auto const plus = gradient_at(h), minus = gradient_at(-h);
  for (int j = 0; j < 2; ++j) {
    // For x^2 the two gradients are 2 (mx + 0.7 h) and 2 (mx - 0.7 h). Their difference over 2 h
    // is 1.4, the second derivative 2 times 0.7.
    double const difference = (plus[j].mid() - minus[j].mid()) / (2 * h);
    double const hv = at_mid.hessian_direction[j].mid();
    EXPECT_NEAR(hv, difference, 1e-4 * (1.0 + std::fabs(hv))) << "entry " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(NodeKinds, HessianSweeps, ::testing::ValuesIn(test::derivative_cases()),
                         [](auto const& info) { return test::case_name(info.param); });

// Two parents reach the same variable: both paths add into its entries.
TEST(HessianSweeps, SharedVariableCollectsEveryPath) {
  model m;
  auto x = m.add_variable("x", interval(1.0, 2.0));
  auto sq = m.nary({x}, EXPRINFO_SQUARE);
  auto root = m.nary({sq, x}, EXPRINFO_SUM, {1.0, 3.0});
  product const p = hessian_vector_product(m, root, {interval(1.0, 2.0)}, {1.0});
  // d/dx (x^2 + 3x) = 2x + 3, second derivative 2.
  EXPECT_EQ(p.gradient[0].lo, 5.0);
  EXPECT_EQ(p.gradient[0].hi, 7.0);
  // The direction is 1, so the product is the second derivative itself. It does not depend on x,
  // so the interval must collapse to the point 2 even over a wide box.
  EXPECT_EQ(p.hessian_direction[0].lo, 2.0);
  EXPECT_EQ(p.hessian_direction[0].hi, 2.0);
}

// With range intersection on, a value is narrowed to the node's range.
TEST(HessianSweeps, IntersectionNarrowsToNodeRanges) {
  model m;
  auto x = m.add_variable("x", interval(-2.0, 2.0));
  auto root = m.nary({x}, EXPRINFO_SQUARE);
  std::vector<interval> ranges(m.number_of_nodes(), interval(-inf, inf));
  // Ranges are indexed by node number, so the vector can only be sized once the root exists.
  // Squaring [-2, 2] gives [0, 4], and this range cuts it to [0, 1].
  ranges[root->node_num] = interval(0.0, 1.0);
  zeph_im::ihess_eval he(&m, &ranges, 1);
  he.directions[0][0] = interval(-2.0, 2.0);
  he.directions[0][1] = interval(1.0);
  // The flag is not touched before this walk, so the test also relies on intersection being on by
  // default. The helper above switches it off unless asked.
  auto const on = recursive_short_cut_walk(root, he.forward_eval);
  EXPECT_EQ(on.value[0].hi, 1.0);
  // The same bundle is walked again with the flag cleared. The value must be computed afresh,
  // returning to the full upper end of 4.
  he.forward_eval.eval_data.intersect_ranges = false;
  auto const off = recursive_short_cut_walk(root, he.forward_eval);
  EXPECT_EQ(off.value[0].hi, 4.0);
}

// The line is what is written to standard error, without its newline; the message is the text
// carried by the exception. The two differ and are checked separately.
struct refusal_case {
  int kind;
  api_exception_type type;
  char const* line;
  char const* message;
};

class HessianRefusals : public ::testing::TestWithParam<refusal_case> {};

TEST_P(HessianRefusals, WriteOneLineAndRaise) {
  refusal_case const& c = GetParam();
  model m;
  auto x = m.add_variable("x", interval(1.0, 2.0));
  auto node = m.nary({x}, EXPRINFO_EXP);
  m.node(node->node_num).function_type = c.kind;
  ::testing::internal::CaptureStderr();
  try {
    // The capture has to be ended on this path too, or it would still be active when the next test
    // starts its own.
    hessian_vector_product(m, node, {interval(1.0, 2.0)}, {1.0});
    ::testing::internal::GetCapturedStderr();
    FAIL() << "no exception";
  } catch (api_exception const& e) {
    // The whole captured output is compared, so any additional line fails the test as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(c.line) + "\n");
    EXPECT_EQ(e.type(), c.type);
    EXPECT_STREQ(e.what(), c.message);
  }
}

// The texts are matched character for character, including the double space before SPLINE_STUFF,
// so rewording a message in the evaluator means changing its entry here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HessianRefusals,
    ::testing::Values(
        refusal_case{EXPRINFO_MAX, api_strategy_error, "ihessForwardEvaluator: MAX",
                     "Regularity error: ihessForwardEvaluator. EXPRINFO_MAX"},
        refusal_case{EXPRINFO_ABS, api_strategy_error, "ihessForwardEvaluator: ABS",
                     "Regularity error: ihessForwardEvaluator. EXPRINFO_ABS"},
        refusal_case{EXPRINFO_MONOME, api_not_implemented,
                     "ihessForwardEvaluator: Polynomes NYI", "NYI: ihessForwardEvaluator. EXPRINFO_QUAD"},
        refusal_case{-33, api_not_implemented, "ihessForwardEvaluator:  SPLINE_STUFF",
                     "NYI: ihessForwardEvaluator. EXPRINFO_SPLINE_STUFF"},
        refusal_case{EXPRINFO_NOT, api_not_implemented, "ihessForwardEvaluator: NOT",
                     "NYI: ihessForwardEvaluator. EXPRINFO_NOT"},
        refusal_case{EXPRINFO_GHOST, api_not_implemented,
                     "ihessForwardEvaluator: node without function",
                     "NYI: ihessForwardEvaluator. node without function"},
        refusal_case{3, api_not_implemented, "ihessForwardEvaluator: user function",
                     "NYI: ihessForwardEvaluator. user function"},
        refusal_case{-60, api_programming_error,
                     "ihessForwardEvaluator: unknown function type -60", "Programming error"}));

// The node stands for x / y / x, a chain with two divisors, which the Hessian sweeps refuse. Only
// the exception type is checked; the captured output is discarded.
TEST(HessianRefusals, QuotientOfThreeOperands) {
  model m;
  auto x = m.add_variable("x", interval(1.0, 2.0));
  auto y = m.add_variable("y", interval(1.0, 2.0));
  auto node = m.nary({x, y, x}, EXPRINFO_DIV);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(hessian_vector_product(m, node, {interval(1.0, 2.0), interval(1.0, 2.0)}, {1.0, 0.0}),
               nyi_exception);
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace zeph
