// Forward interval gradient.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/exceptions.hpp"
#include "tests/support/derivative_cases.hpp"
#include "tests/support/mpfr_real.hpp"

namespace zeph {
namespace {

using test::derivative_case;
using test::encloses;
using test::hyperdual;

double const inf = std::numeric_limits<double>::infinity();

// Gives value and gradient from a single walk. The box is indexed by variable and the ranges by
// node number; unbounded ranges leave the result to the box alone.
iderf_ret_type forward_gradient(model const& m, model::walker root, std::vector<interval> const& box) {
  std::vector<interval> ranges(m.number_of_nodes(), interval(-inf, inf));
  return recursive_short_cut_walk(root, iderf_eval(box, ranges, m, nullptr));
}

// Needs three walks in this order: prepare the partials store from the model's entry, evaluate the
// root while recording partials, then propagate them down into the gradient. The gradient must
// start at zero because contributions from several paths are added up.
std::vector<interval> backward_gradient(model const& m, model::walker root,
                                        std::vector<interval> const& box) {
  std::vector<interval> ranges(m.number_of_nodes(), interval(-inf, inf));
  partials_store partials(m.number_of_nodes());
  recursive_short_cut_walk(m.entry(), prep_id_eval(partials));
  recursive_short_cut_walk(root, func_id_eval(box, ranges, nullptr, partials, m, nullptr));
  std::vector<interval> gradient(box.size(), interval(0.0));
  recursive_short_cut_walk(root, ider_eval(partials, gradient, box, m));
  return gradient;
}

std::vector<derivative_case> first_order_cases() {
  // Shared cases of a kind not listed here are dropped silently. A kind newly supported by the
  // forward gradient gets no coverage from this suite until it is added to the set.
  std::set<int> const supported = {EXPRINFO_SUM,  EXPRINFO_LINEAR, EXPRINFO_PROD, EXPRINFO_RECIPROCAL,
                                   EXPRINFO_SQUARE, EXPRINFO_SQRT, EXPRINFO_IPOW, EXPRINFO_EXP,
                                   EXPRINFO_LOG,  EXPRINFO_SIN,    EXPRINFO_COS,  EXPRINFO_GAUSS,
                                   EXPRINFO_DIV};
  std::vector<derivative_case> cases;
  for (auto const& c : test::derivative_cases())
    if (supported.count(c.kind)) cases.push_back(c);
  // A chain of divisions, which the quotient rule handles divisor by divisor.
  cases.push_back({"div_chain", EXPRINFO_DIV, interval(0.9, 1.1), interval(1.3, 1.45),
                   [](model& m, model::walker x, model::walker y) {
                     // The third divisor reuses x and y, so both variables reach the root by more
                     // than one path. At x = 1 and y = 1.4 the value is 2 / 1.4 / 2.4, about
                     // 0.595.
                     auto s = m.nary({x, y}, EXPRINFO_SUM, {1.0, 1.0});
                     return m.nary({x, y, s}, EXPRINFO_DIV, {}, 2.0);
                   },
                   [](hyperdual const& x, hyperdual const& y) { return 2.0 * x / y / (x + y); }});
  return cases;
}

class ForwardGradient : public ::testing::TestWithParam<derivative_case> {};

TEST_P(ForwardGradient, EnclosesExactGradientAndAgreesWithBackwardMode) {
  derivative_case const& c = GetParam();
  model m;
  auto x = m.add_variable("x", c.x);
  auto y = m.add_variable("y", c.y);
  auto root = c.build(m, x, y);
  // The enclosure is computed once over the whole box, and every sampled point must then fall
  // inside that same result.
  iderf_ret_type const r = forward_gradient(m, root, {c.x, c.y});
  std::mt19937_64 rng(11);
  for (double px : test::sample_points(c.x, 5, rng))
    for (double py : test::sample_points(c.y, 5, rng))
      for (int j = 0; j < 2; ++j) {
        // Seeding a unit first direction in variable j makes ref.a the exact partial for j, while
        // ref.v is the value. The second direction is zero because no second derivatives are
        // checked here.
        hyperdual const ref = c.reference(hyperdual::variable(px, j == 0, 0.0),
                                          hyperdual::variable(py, j == 1, 0.0));
        EXPECT_TRUE(encloses(r.value, ref.v));
        EXPECT_TRUE(encloses(r.gradient[j], ref.a)) << "entry " << j;
      }
  // Over a point box both modes give nearly the same gradient.
  std::vector<interval> const point = {interval(c.x.mid()), interval(c.y.mid())};
  // Containment alone would accept very wide intervals. Comparing midpoints at a single point,
  // with a relative tolerance of 1e-12, catches a wrong slope while allowing the two modes to
  // round differently.
  iderf_ret_type const forward = forward_gradient(m, root, point);
  std::vector<interval> const backward = backward_gradient(m, root, point);
  for (int j = 0; j < 2; ++j)
    EXPECT_NEAR(forward.gradient[j].mid(), backward[j].mid(), 1e-12 * (1 + std::fabs(backward[j].mid())));
}

INSTANTIATE_TEST_SUITE_P(NodeKinds, ForwardGradient, ::testing::ValuesIn(first_order_cases()),
                         [](auto const& info) { return test::case_name(info.param); });

// Entries exist only for the variables below a node; a linear form gives its
// row's coefficients.
TEST(ForwardGradient, SparseEntriesAndLinearForms) {
  model m;
  auto x = m.add_variable("x", interval(1.0, 2.0));
  auto y = m.add_variable("y", interval(3.0, 4.0));
  m.add_variable("z", interval(0.0, 1.0));
  // The pairs are variable index and coefficient, so this is 2.5 y - z. It reaches y and z by
  // index, without going through their walkers.
  auto lin = m.linear_form({{1, 2.5}, {2, -1.0}});
  auto root = m.nary({m.nary({x}, EXPRINFO_SQUARE), lin}, EXPRINFO_SUM, {1.0, 1.0});
  iderf_ret_type const r =
      forward_gradient(m, root, {interval(1.0, 2.0), interval(3.0, 4.0), interval(0.0, 1.0)});
  // The size counts the model's variables and nnz the stored entries. They agree here because the
  // root x^2 + 2.5 y - z depends on all three.
  EXPECT_EQ(r.gradient.size(), 3);
  EXPECT_EQ(r.gradient.nnz(), 3);
  // The slope of the square is 2x, which over [1, 2] is exactly [2, 4]. The comparisons are exact,
  // so even one step of outward rounding would fail them.
  EXPECT_EQ(r.gradient[0].lo, 2.0);
  EXPECT_EQ(r.gradient[0].hi, 4.0);
  EXPECT_EQ(r.gradient[1].lo, 2.5);
  EXPECT_EQ(r.gradient[2].hi, -1.0);
  iderf_ret_type const only_y = forward_gradient(m, m.nary({y}, EXPRINFO_EXP), {interval(1.0, 2.0), interval(3.0, 4.0), interval(0.0, 1.0)});
  EXPECT_EQ(only_y.gradient.nnz(), 1);
  // A term whose partial is exactly zero (the square's at x = 0) adds no
  // entry to a sum, while one that sums to zero stays (x - x).
  auto const sum = m.nary({m.nary({x}, EXPRINFO_SQUARE), y, x, x}, EXPRINFO_SUM, {1.0, 1.0, 1.0, -1.0});
  iderf_ret_type const at_zero = forward_gradient(m, sum, {interval(0.0), interval(3.0, 4.0), interval(0.0, 1.0)});
  // Index 0 comes only from the two bare x terms, whose coefficients 1 and -1 cancel to [0, 0].
  // Index 1 comes from y.
  EXPECT_EQ(at_zero.gradient.indices(), (std::vector<int>{0, 1}));
  EXPECT_EQ(at_zero.gradient[0].lo, 0.0);
  EXPECT_EQ(at_zero.gradient[0].hi, 0.0);
  iderf_ret_type const square_only =
      forward_gradient(m, m.nary({m.nary({x}, EXPRINFO_SQUARE), y}, EXPRINFO_SUM, {1.0, 1.0}),
                       {interval(0.0), interval(3.0, 4.0), interval(0.0, 1.0)});
  // Without the bare x terms nothing contributes to index 0, so only the entry for y remains.
  EXPECT_EQ(square_only.gradient.indices(), (std::vector<int>{1}));
}

// With the node's bounds in use, a chain of divisions is narrowed by them only
// once the whole quotient is known: 2 x / y / z over these ranges has partial
// quotients 2 x / y far above the node's range.
TEST(ForwardGradient, DivisionChainNarrowedOnlyByItsWholeQuotient) {
  model m;
  std::vector<interval> const box = {interval(8.0, 10.0), interval(1.0, 2.0), interval(4.0, 5.0)};
  auto x = m.add_variable("x", box[0]);
  auto y = m.add_variable("y", box[1]);
  auto z = m.add_variable("z", box[2]);
  auto root = m.nary({x, y, z}, EXPRINFO_DIV, {}, 2.0);
  // Over the box 2 x / y spans [8, 20], which is disjoint from these bounds. Intersecting after
  // the first divisor would leave an empty interval, whereas the full quotient [1.6, 5] fits.
  m.node(root->node_num).bounds = interval(1.5, 5.0);  // holds the true range [1.6, 5]
  std::vector<interval> ranges(m.number_of_nodes(), interval(-inf, inf));
  iderf_eval eval(box, ranges, m, nullptr);
  // The flag has to be set before the walk, which is why the evaluator is built here instead of
  // through forward_gradient. The ranges stay unbounded, so the node's own bounds are the only
  // thing that can narrow.
  eval.eval_data.intersect_bounds = true;
  iderf_ret_type const r = recursive_short_cut_walk(root, eval);
  std::mt19937_64 rng(5);
  for (double px : test::sample_points(box[0], 3, rng))
    for (double py : test::sample_points(box[1], 3, rng))
      for (double pz : test::sample_points(box[2], 3, rng)) {
        test::mpfr_real const q = test::mpfr_real(2.0) * test::mpfr_real(px) /
                                  test::mpfr_real(py) / test::mpfr_real(pz);
        EXPECT_TRUE(encloses(r.value, q));
        // The partials follow from the quotient itself: q / x for the numerator and -q / divisor
        // for each divisor. At x = 10, y = 1, z = 4 the quotient is 5 and the partials are 0.5, -5
        // and -1.25.
        EXPECT_TRUE(encloses(r.gradient[0], q / test::mpfr_real(px)));
        EXPECT_TRUE(encloses(r.gradient[1], test::mpfr_real(-1.0) * q / test::mpfr_real(py)));
        EXPECT_TRUE(encloses(r.gradient[2], test::mpfr_real(-1.0) * q / test::mpfr_real(pz)));
      }
}

// x^n for the smallest int n: the derivative's exponent n - 1 lies below the
// int range, and both modes must still enclose n x^(n - 1).
TEST(ForwardGradient, LowestIntExponentInBothModes) {
  int const e = std::numeric_limits<int>::min();
  model m;
  // At 1 the power is 1 and the slope is -2147483648. At 1.0001 the power is near e^-214700, far
  // below the smallest positive double, so the enclosure must reach down that far without
  // excluding it.
  interval const box(1.0, 1.0001);
  auto x = m.add_variable("x", box);
  auto root = m.nary({x}, EXPRINFO_IPOW, {1.0}, basic_alltype(e));
  iderf_ret_type const forward = forward_gradient(m, root, {box});
  std::vector<interval> const backward = backward_gradient(m, root, {box});
  std::mt19937_64 rng(7);
  for (double px : test::sample_points(box, 6, rng)) {
    test::mpfr_real const de = test::mpfr_real(double(e));
    // The exponent is reduced by one in multiprecision arithmetic, where -2147483649 is
    // representable, so the reference does not wrap around as int arithmetic would.
    test::mpfr_real const slope = de * pow(test::mpfr_real(px), de - test::mpfr_real(1.0));
    EXPECT_TRUE(encloses(forward.value, pow(test::mpfr_real(px), de)));
    EXPECT_TRUE(encloses(forward.gradient[0], slope));
    EXPECT_TRUE(encloses(backward[0], slope));
  }
}

TEST(ForwardGradient, RefusedKinds) {
  // One refused kind, with the exception type and the exact text expected from it.
  struct refusal {
    int kind;
    api_exception_type type;
    char const* message;
  };
  for (refusal const& c : {refusal{EXPRINFO_MAX, api_not_implemented, "iderf_evaluator: MAX"},
                           refusal{EXPRINFO_ATAN2, api_not_implemented, "iderf_evaluator: ATAN2"},
                           refusal{-28, api_not_implemented, "iderf_evaluator: Complex Operations"},
                           refusal{EXPRINFO_XEXP, api_programming_error,
                                   "iderf_evaluator: unknown function type -57"},
                           refusal{4, api_not_implemented,
                                   "No user defined evaluators for forward interval derivatives"}}) {
    model m;
    auto x = m.add_variable("x", interval(1.0, 2.0));
    auto node = m.nary({x}, EXPRINFO_EXP);
    // The node is built as an ordinary exponential and its kind is overwritten afterwards, so the
    // refusal comes from the evaluator's walk and not from building the node.
    m.node(node->node_num).function_type = c.kind;
    try {
      forward_gradient(m, node, {interval(1.0, 2.0)});
      // This failure is not fatal, so the loop still goes on to the remaining kinds.
      ADD_FAILURE() << "no exception for kind " << c.kind;
    } catch (api_exception const& e) {
      EXPECT_EQ(e.type(), c.type);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace zeph
