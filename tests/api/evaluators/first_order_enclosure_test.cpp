// Values and gradients of every arithmetic node kind, enclosed over a small
// box: the interval evaluator, the value-and-partials evaluator and the
// backward gradient must contain the high-precision value and gradient at
// sampled points of the box, and be tight over a point box.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <random>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "tests/support/derivative_cases.hpp"

namespace zeph {
namespace {

using test::derivative_case;
using test::hyperdual;
using W = model::walker;
using H = hyperdual;

// Compares values but returns the whole operand, so the gradient of the winning branch comes
// along. A tie goes to a.
H pick_larger(H const& a, H const& b) { return mpfr_cmp(a.v.get(), b.v.get()) >= 0 ? a : b; }
H absolute(H const& u) { return mpfr_sgn(u.v.get()) >= 0 ? u : -1.0 * u; }
// Goes through the logarithm, so u has to be positive; callers pass absolute values or sums of
// squares that stay away from zero.
H power(H const& u, double p) { return exp(p * log(u)); }

// X is positive, Y negative and Z straddles 0, which lets the cases choose the sign of their
// arguments.
interval const X(0.9, 1.1), Y(-1.45, -1.3), Z(-0.2, 0.3);

// Kinds the shared derivative table leaves to the first-order evaluators:
// those whose derivative has kinks (max, min, abs, norm) and the n-ary ones.
std::vector<derivative_case> first_order_cases() {
  // Each entry pairs a graph with the same formula in hyperduals. In max_overlapping the terms
  // range over [1.8, 2.2] and [1.71, 2.16], so either may win; in max_dominated 3 * x is at least
  // 2.7 and y at most -1.3, so the derivative by y is 0. The constants -5 and -9 lie below the
  // terms and do not show in the references.
  return {
      {"max_overlapping", EXPRINFO_MAX, X, interval(0.95, 1.2),
       [](model& m, W x, W y) { return m.nary({x, y}, EXPRINFO_MAX, {2.0, 1.8}, -5.0); },
       [](H const& x, H const& y) { return pick_larger(2.0 * x, 1.8 * y); }},
      {"max_dominated", EXPRINFO_MAX, X, Y,
       [](model& m, W x, W y) { return m.nary({y, x}, EXPRINFO_MAX, {1.0, 3.0}, -9.0); },
       [](H const& x, H const&) { return 3.0 * x; }},
      {"min_overlapping", EXPRINFO_MIN, X, interval(0.95, 1.2),
       [](model& m, W x, W y) { return m.nary({x, y}, EXPRINFO_MIN, {-2.0, -1.8}, 5.0); },
       [](H const& x, H const& y) {
         // The terms range over [-2.2, -1.8] and [-2.16, -1.71] and overlap again; the constant 5
         // lies above both and cannot be the minimum.
         H const a = -2.0 * x, b = -1.8 * y;
         return mpfr_cmp(a.v.get(), b.v.get()) <= 0 ? a : b;
       }},
      {"abs_negative", EXPRINFO_ABS, X, Y,
       [](model& m, W x, W y) { return m.nary({m.nary({x, y}, EXPRINFO_PROD)}, EXPRINFO_ABS, {2.0}, 0.5); },
       [](H const& x, H const& y) { return absolute(2.0 * (x * y) + 0.5); }},
      {"abs_across_zero", EXPRINFO_ABS, X, Z,
       [](model& m, W, W y) { return m.nary({y}, EXPRINFO_ABS, {-3.0}, 0.0); },
       [](H const&, H const& y) { return absolute(-3.0 * y); }},
      {"monome", EXPRINFO_MONOME, X, Y,
       [](model& m, W x, W y) {
         // x occurs twice: cubed, and with exponent 0, where its factor is 1 and adds nothing to
         // the gradient.
         return m.nary({x, y, x}, EXPRINFO_MONOME, {2.0, -1.0, 1.0}, std::vector<int>{3, -2, 0});
       },
       [](H const& x, H const& y) { return ipow(2.0 * x, 3) * ipow(-1.0 * y, -2); }},
      {"scprod", EXPRINFO_SCPROD, X, Y,
       [](model& m, W x, W y) { return m.nary({x, y, y, y}, EXPRINFO_SCPROD, {1.0, 3.0, -2.0, 0.5}); },
       [](H const& x, H const& y) { return x * (3.0 * y) + (-2.0 * y) * (0.5 * y); }},
      {"norm_2_negative_terms", EXPRINFO_NORM, X, Y,
       [](model& m, W x, W y) { return m.nary({x, y}, EXPRINFO_NORM, {-2.0, 1.5}, 2.0); },
       [](H const& x, H const& y) {
         return power(sqr(-2.0 * x) + sqr(1.5 * y), 0.5);
       }},
      {"norm_3", EXPRINFO_NORM, X, Y,
       [](model& m, W x, W y) { return m.nary({x, y}, EXPRINFO_NORM, {1.0, -1.0}, 3.0); },
       [](H const& x, H const& y) {
         // The absolute values drop the coefficient -1 and keep the logarithm inside power
         // defined, as neither x nor y reaches 0.
         return power(power(absolute(x), 3.0) + power(absolute(-1.0 * y), 3.0), 1.0 / 3.0);
       }},
      {"norm_infinite", EXPRINFO_NORM, X, Y,
       [](model& m, W x, W y) {
         // The infinite exponent turns the norm into the largest absolute value. Here |y| is at
         // least 1.3 and |x| at most 1.1, so y decides over the whole box.
         return m.nary({x, y}, EXPRINFO_NORM, {1.0, -1.0}, std::numeric_limits<double>::infinity());
       },
       [](H const& x, H const& y) { return pick_larger(absolute(x), absolute(-1.0 * y)); }},
      {"div_three_children", EXPRINFO_DIV, X, Y,
       [](model& m, W x, W y) {
         // The first child is the numerator and the other two divide it in turn. x - y stays in
         // [2.2, 2.55], so no denominator reaches 0.
         W s = m.nary({x, y}, EXPRINFO_SUM, {1.0, -1.0}, 0.0);
         return m.nary({x, y, s}, EXPRINFO_DIV, {}, 1.5);
       },
       [](H const& x, H const& y) { return 1.5 * x / y / (x + -1.0 * y); }},
      {"linear_form", EXPRINFO_LIN, X, Y,
       [](model& m, W, W) { return m.linear_form({{0, 2.5}, {1, -1.0}}); },
       [](H const& x, H const& y) { return 2.5 * x + -1.0 * y; }},
      {"shared_subexpression", EXPRINFO_SUM, X, Y,
       [](model& m, W x, W y) {
         // p feeds the root and e, and e feeds the root and the last product. The backward walk
         // has to add up what all parents send before it passes a node's derivative on, or a path
         // is lost.
         W p = m.nary({x, y}, EXPRINFO_PROD);
         W e = m.nary({p}, EXPRINFO_EXP, {0.5});
         return m.nary({p, e, m.nary({e, x}, EXPRINFO_PROD)}, EXPRINFO_SUM, {1.0, 2.0, -1.0});
       },
       [](H const& x, H const& y) {
         H const e = exp(0.5 * (x * y));
         return x * y + 2.0 * e + -1.0 * (e * x);
       }},
  };
}

std::vector<derivative_case> all_cases() {
  auto cases = test::derivative_cases();
  // The temporary vector lives until the loop ends, so moving out of its elements is valid.
  for (auto& c : first_order_cases()) cases.push_back(std::move(c));
  return cases;
}

struct enclosures {
  interval value, func_id_value;
  std::vector<interval> gradient;
};

// Builds the case over its full declared bounds and evaluates it over x and y, which may be a
// single point. The steps depend on each other: preparation sets up the partials, the value walk
// fills them, and the backward walk turns them into the gradient.
enclosures enclose(derivative_case const& c, interval const& x, interval const& y) {
  model m;
  W vx = m.add_variable("x", c.x), vy = m.add_variable("y", c.y);
  W root = c.build(m, vx, vy);
  const std::vector<interval> box{x, y};
  // Sized after the build, when the root and its helpers are counted; the infinite ranges add no
  // knowledge of the node values.
  const std::vector<interval> ranges(m.number_of_nodes(), interval(-INFINITY, INFINITY));
  enclosures e;
  e.value = recursive_short_cut_walk(root, interval_eval(box, nullptr, m, nullptr));
  partials_store partials(m.number_of_nodes());
  recursive_short_cut_walk(m.entry(), prep_id_eval(partials));
  e.func_id_value =
      recursive_short_cut_walk(root, func_id_eval(box, ranges, nullptr, partials, m, nullptr));
  // One entry per variable, in the order they were added: index 0 is x and index 1 is y. They
  // start at zero.
  e.gradient.assign(2, interval(0.0));
  recursive_short_cut_walk(root, ider_eval(partials, e.gradient, box, m));
  return e;
}

class first_order_enclosure : public ::testing::TestWithParam<derivative_case> {};

TEST_P(first_order_enclosure, contains_value_and_gradient_at_sampled_points) {
  derivative_case const& c = GetParam();
  const enclosures e = enclose(c, c.x, c.y);
  std::mt19937_64 rng(7);
  for (double px : test::sample_points(c.x, 4, rng))
    for (double py : test::sample_points(c.y, 4, rng)) {
      // The seeds (1, 0) and (0, 1) make the parts a and b of the result the derivatives by x and
      // by y.
      const H r = c.reference(H::variable(px, 1.0, 0.0), H::variable(py, 0.0, 1.0));
      SCOPED_TRACE("at (" + std::to_string(px) + ", " + std::to_string(py) + ")");
      EXPECT_TRUE(test::encloses(e.value, r.v));
      EXPECT_TRUE(test::encloses(e.func_id_value, r.v));
      EXPECT_TRUE(test::encloses(e.gradient[0], r.a));
      EXPECT_TRUE(test::encloses(e.gradient[1], r.b));
    }
}

TEST_P(first_order_enclosure, is_tight_over_a_point_box) {
  derivative_case const& c = GetParam();
  // The midpoints avoid the kinks, where one point could have two slopes: max_overlapping compares
  // 2 * 1.0 = 2 with 1.8 * 1.075 = 1.935, and abs_across_zero is taken at 0.05.
  const double px = c.x.mid(), py = c.y.mid();
  const enclosures e = enclose(c, interval(px), interval(py));
  const H r = c.reference(H::variable(px, 1.0, 0.0), H::variable(py, 0.0, 1.0));
  auto tight = [](interval const& v, test::mpfr_real const& ref) {
    // The 1 keeps the tolerance usable when the reference is 0, where it is 1e-12; for a reference
    // of 99 it is 1e-10. Containment is checked as well, since a narrow interval in the wrong
    // place would pass on width alone.
    const double scale = 1.0 + std::abs(ref.rounded(MPFR_RNDN));
    return test::encloses(v, ref) && v.width() <= 1e-12 * scale;
  };
  EXPECT_TRUE(tight(e.value, r.v)) << e.value;
  EXPECT_TRUE(tight(e.func_id_value, r.v)) << e.func_id_value;
  EXPECT_TRUE(tight(e.gradient[0], r.a)) << e.gradient[0];
  EXPECT_TRUE(tight(e.gradient[1], r.b)) << e.gradient[1];
}

// The case names become test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(kinds, first_order_enclosure, ::testing::ValuesIn(all_cases()),
                         [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace zeph
