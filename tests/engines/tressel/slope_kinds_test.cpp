// Each supported kind's slope encloses the true slopes: for sampled points x
// of the box, f(x) - f(c) (in MPFR) lies in the interval sum of
// s_i (x_i - c_i); and the centre enclosure holds f(c). Kinds without a rule
// are refused with their text.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "api/exceptions.hpp"
#include "tests/engines/tressel/slope_helper.hpp"
#include "tests/support/mpfr_real.hpp"

namespace zeph {
namespace {

using test::mpfr_real;
using W = model::walker;
using reference = std::function<mpfr_real(std::vector<mpfr_real> const&)>;
// Negated, it is the neutral constant of a maximum: max(-inf, x, y) is max(x, y). It is also the
// expected end of an unbounded slope.
constexpr double inf = INFINITY;

// build and f state the same function twice, once as model nodes and once in MPFR. Change a
// coefficient or constant in one and the other has to follow, or the enclosure check compares two
// different functions.
struct slope_case {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<interval> box;  // one range per variable
  std::vector<double> center;
  // Receives the variables in the order of box and returns the root whose slopes are tested.
  std::function<W(model&, std::vector<W> const&)> build;
  reference f;
};

mpfr_real num(double d) { return mpfr_real(d); }
mpfr_real mabs(mpfr_real const& x) { return mpfr_sgn(x.get()) < 0 ? num(0.0) - x : x; }

// The coefficient a multiplies x, while the role of p depends on the kind. EXPRINFO_SQUARE with a
// = 2 and p = 1 is (2x + 1)^2, EXPRINFO_RECIPROCAL with p = 3 is 3/x, and EXPRINFO_IPOW takes p as
// its exponent.
W unary(model& m, W x, int kind, double a, basic_alltype p) { return m.nary({x}, kind, {a}, p); }

// Boxes here stay clear of poles and domain edges, for example x in [0.5, 3] for the logarithm,
// because f is evaluated at both ends of every range. Boxes that contain such points have their
// own test below.
std::vector<slope_case> cases() {
  return {
      {"sum", {{-1, 2}, {0, 3}}, {1, 1},
       [](model& m, auto const& v) { return m.nary({v[0], v[1]}, EXPRINFO_SUM, {2, 3}, 1.0); },
       [](auto const& x) { return num(2) * x[0] + num(3) * x[1] + num(1); }},
      {"product", {{0, 2}, {1, 3}}, {1, 2},
       [](model& m, auto const& v) { return m.nary({v[0], v[1], v[0]}, EXPRINFO_PROD, {}, 1.5); },
       [](auto const& x) { return num(1.5) * x[0] * x[1] * x[0]; }},
      {"max_winner_changes", {{0, 2}, {0, 2}}, {1, 0.5},
       [](model& m, auto const& v) { return m.nary({v[0], v[1]}, EXPRINFO_MAX, {}, -inf); },
       [](auto const& x) { return mpfr_cmp(x[0].get(), x[1].get()) >= 0 ? x[0] : x[1]; }},
      {"min_with_constant", {{0, 2}, {-1, 3}}, {1, 0.5},
       [](model& m, auto const& v) { return m.nary({v[0], v[1]}, EXPRINFO_MIN, {2, -1}, 1.0); },
       [](auto const& x) {
         // Starting from the node's constant makes it compete like a child: the result is min(1,
         // 2x, -y), which is -0.5 at the centre (1, 0.5).
         mpfr_real r = num(1.0);
         for (auto const& t : {num(2) * x[0], num(0) - x[1]})
           if (mpfr_cmp(t.get(), r.get()) < 0) r = t;
         return r;
       }},
      {"reciprocal", {{1, 3}}, {2},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_RECIPROCAL, 1, 3.0); },
       [](auto const& x) { return num(3) / x[0]; }},
      {"square", {{-2, 1}}, {0.25},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_SQUARE, 2, 1.0); },
       [](auto const& x) { auto u = num(2) * x[0] + num(1); return u * u; }},
      {"sqrt", {{0.5, 4}}, {1},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_SQRT, 1, 0.0); },
       [](auto const& x) { return test::sqrt(x[0]); }},
      {"abs", {{-1, 2}}, {1},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_ABS, 1, -0.5); },
       [](auto const& x) { return mabs(x[0] - num(0.5)); }},
      {"exp", {{-1, 1}}, {0},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_EXP, 1, 0.0); },
       [](auto const& x) { return test::exp(x[0]); }},
      {"log", {{0.5, 3}}, {2},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_LOG, 2, 0.0); },
       [](auto const& x) { return test::log(num(2) * x[0]); }},
      {"sin", {{-2, 3}}, {0.3},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_SIN, 1, 0.5); },
       [](auto const& x) { return test::sin(x[0] + num(0.5)); }},
      {"cos", {{-2, 3}}, {0.3},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_COS, -1, 0.0); },
       [](auto const& x) { return test::cos(num(0) - x[0]); }},
      {"gauss", {{-2, 3}}, {0.3},
       [](model& m, auto const& v) {
         // The two parameters are centre and width: the node is exp(-((x - 0.5) / 2)^2), as the
         // reference spells out.
         return unary(m, v[0], EXPRINFO_GAUSS, 1, basic_alltype(std::vector<double>{0.5, 2.0}));
       },
       [](auto const& x) { auto t = (x[0] - num(0.5)) / num(2); return test::exp(num(0) - t * t); }},
      {"ipow3", {{-1, 2}}, {1},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_IPOW, 1, 3); },
       [](auto const& x) { return x[0] * x[0] * x[0]; }},
      {"ipow4", {{-1, 2}}, {0.5},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_IPOW, 1, 4); },
       [](auto const& x) { return x[0] * x[0] * x[0] * x[0]; }},
      {"ipow_minus2", {{0.5, 2}}, {1},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_IPOW, 1, -2); },
       [](auto const& x) { return num(1) / (x[0] * x[0]); }},
      {"ipow_minus3", {{-2, -0.5}}, {-1},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_IPOW, 1, -3); },
       [](auto const& x) { return num(1) / (x[0] * x[0] * x[0]); }},
      {"ipow0", {{-2, 2}}, {0},
       [](model& m, auto const& v) { return unary(m, v[0], EXPRINFO_IPOW, 1, 0); },
       [](auto const&) { return num(1); }},
      {"power_exponent_zero_at_centre", {{0.5, 2}, {-1, 1}}, {1, 0},
       [](model& m, auto const& v) { return m.nary({v[0], v[1]}, EXPRINFO_POW, {1, 1}, 0.0); },
       [](auto const& x) { return test::pow(x[0], x[1]); }},
      {"two_to_the_y", {{-1, 1}}, {0},
       [](model& m, auto const& v) { return m.nary({m.constant(2.0), v[0]}, EXPRINFO_POW, {1, 1}, 0.0); },
       [](auto const& x) { return test::pow(num(2), x[0]); }},
      {"quotient", {{2, 3}, {1, 4}}, {2, 4},
       [](model& m, auto const& v) { return m.nary({v[0], v[1]}, EXPRINFO_DIV, {}, 3.0); },
       [](auto const& x) { return num(3) * x[0] / x[1]; }},
      {"atan2", {{-1, 1}, {0.5, 2}}, {0.2, 1},
       [](model& m, auto const& v) { return m.nary({v[0], v[1]}, EXPRINFO_ATAN2, {1, 1}, 0.0); },
       [](auto const& x) { return test::atan2(x[0], x[1]); }},
      {"nested", {{0.5, 2}, {-1, 1}}, {1, 0},
       [](model& m, auto const& v) {
         // The first variable reaches the root twice, through the product and directly with
         // coefficient -2, so the contributions of both paths must be added. With y held at 0 the
         // function is x - 2x, whose slope in x is -1.
         W e = unary(m, v[1], EXPRINFO_EXP, 1, 0.0);
         W p = m.nary({v[0], e}, EXPRINFO_PROD, {}, 1.0);
         return m.nary({p, v[0]}, EXPRINFO_SUM, {1, -2}, 0.0);
       },
       [](auto const& x) { return x[0] * test::exp(x[1]) - num(2) * x[0]; }},
  };
}

// Compares without tolerance, so it suits results whose ends are exactly representable, as the
// small integers used below.
void expect_bounds(interval const& x, double lo, double hi) {
  EXPECT_EQ(x.lo, lo);
  EXPECT_EQ(x.hi, hi);
}

class slope_kinds : public ::testing::TestWithParam<slope_case> {};

TEST_P(slope_kinds, slopes_enclose_the_true_slopes) {
  slope_case const& c = GetParam();
  model m;
  std::vector<W> vars;
  // Adding the variables in box order makes i the variable number, the index shared by box, center
  // and slopes.
  for (std::size_t i = 0; i < c.box.size(); ++i)
    vars.push_back(m.add_variable("x" + std::to_string(i), c.box[i]));
  W root = c.build(m, vars);
  // Ranges are indexed by node number, so they can be computed only after build has added the last
  // node.
  const auto ranges = testing::natural_ranges(m, c.box);
  const auto r = testing::slopes_of(m, root, ranges, c.center);

  std::vector<mpfr_real> zc;
  for (double z : c.center) zc.emplace_back(z);
  // The differences below use this reference value rather than the evaluator's centre value, so an
  // error in the latter cannot cancel out.
  const mpfr_real fc = c.f(zc);
  EXPECT_TRUE(test::encloses(r.value.center_enclosure, fc));

  // A grid of 9 points per variable, both ends included.
  const std::size_t n = c.box.size();
  // Works as an odometer with one digit from 0 to 8 per variable: 9 points for one variable, 81
  // for two.
  std::vector<std::size_t> idx(n, 0);
  for (;;) {
    std::vector<mpfr_real> x;
    interval sum(0.0);
    for (std::size_t i = 0; i < n; ++i) {
      // Digit 4 on [-1, 2] gives 0.5. Any rounding in t is harmless, since the same double goes to
      // the reference and to the interval sum.
      const double t = c.box[i].lo + (c.box[i].hi - c.box[i].lo) * static_cast<double>(idx[i]) / 8.0;
      x.emplace_back(t);
      sum += r.slopes[i] * (interval(t) - interval(c.center[i]));
    }
    // The slopes have to hold jointly, with all variables moved at once, not just one variable at
    // a time.
    EXPECT_TRUE(test::encloses(sum, c.f(x) - fc)) << c.name << " at " << x[0].str();
    // A digit that reaches 9 returns to 0 and carries into the next variable. When the carry
    // leaves the last digit, k equals n and the grid is done.
    std::size_t k = 0;
    while (k < n && ++idx[k] == 9) idx[k++] = 0;
    if (k == n) break;
  }
}

INSTANTIATE_TEST_SUITE_P(kinds, slope_kinds, ::testing::ValuesIn(cases()),
                         [](auto const& info) { return std::string(info.param.name); });

// Enclosure alone would also accept wider slopes, so this pins exact ones. The product is expanded
// as xy - 2 = 2(x - 1) + x(y - 2): x gets the centre value 2 of y, and y gets the whole range [0,
// 2] of x. At (2, 3) the sum is 2 + [0, 2] = [2, 4], which holds the true difference 4.
TEST(slope_kinds, worked_values) {
  model m;
  W x = m.add_variable("x", {0, 2});
  W y = m.add_variable("y", {1, 3});
  W p = m.nary({x, y}, EXPRINFO_PROD, {}, 1.0);
  const auto r = testing::slopes_of(m, p, testing::natural_ranges(m, {{0, 2}, {1, 3}}), {1, 2});
  EXPECT_EQ(r.value.center_value, 2.0);
  expect_bounds(r.slopes[0], 2.0, 2.0);
  expect_bounds(r.slopes[1], 0.0, 2.0);
}

// Where the winner is certain the maximum's slot is its coefficient; where
// another child can win, both get hull(0, a).
TEST(slope_kinds, maximum_slots) {
  model m;
  W x = m.add_variable("x", {0, 2});
  W y = m.add_variable("y", {0, 2});
  W z = m.add_variable("z", {5, 6});
  W mx = m.nary({x, y}, EXPRINFO_MAX, {}, -inf);
  // z in [5, 6] lies wholly above x in [0, 2], so z wins everywhere in the box, whereas x and y
  // above share one range and either can win.
  W mz = m.nary({x, z}, EXPRINFO_MAX, {1, 1}, -inf);
  const std::vector<interval> box{{0, 2}, {0, 2}, {5, 6}};
  // Covers every node of the model, so one set of ranges serves both roots.
  const auto ranges = testing::natural_ranges(m, box);
  auto r = testing::slopes_of(m, mx, ranges, {1, 0.5, 5.5});
  expect_bounds(r.slopes[0], 0.0, 1.0);
  expect_bounds(r.slopes[1], 0.0, 1.0);
  r = testing::slopes_of(m, mz, ranges, {1, 0.5, 5.5});
  expect_bounds(r.slopes[0], 0.0, 0.0);
  expect_bounds(r.slopes[2], 1.0, 1.0);
}

// Poles, domain edges and the branch cut inside the box leave no bounded slope.
TEST(slope_kinds, singular_boxes_give_the_whole_line) {
  model m;
  W x = m.add_variable("x", {-1, 2});
  W y = m.add_variable("y", {-1, 1});
  // Each node is singular through x, whose range [-1, 2] has 0 inside. For the last one, y = 0
  // with negative x lies on the cut of atan2.
  const std::vector<W> nodes{
      unary(m, x, EXPRINFO_IPOW, 1, -2), unary(m, x, EXPRINFO_RECIPROCAL, 1, 1.0),
      unary(m, x, EXPRINFO_IPOW, 1, -1), unary(m, x, EXPRINFO_LOG, 1, 0.0),
      m.nary({y, x}, EXPRINFO_DIV, {}, 1.0), m.nary({y, x}, EXPRINFO_ATAN2, {1, 1}, 0.0)};
  const std::vector<interval> box{{-1, 2}, {-1, 1}};
  const auto ranges = testing::natural_ranges(m, box);
  for (W n : nodes) {
    // The centre x = 0.5, y = 0 is itself a regular point of all six functions, so the unbounded
    // slope must come from the box.
    const auto r = testing::slopes_of(m, n, ranges, {0.5, 0.0});
    // Only variable 0, the x that causes the singularity, is checked. A NaN end would fail both
    // comparisons.
    EXPECT_TRUE(r.slopes[0].lo == -inf && r.slopes[0].hi == inf) << n->function_type;
  }
}

TEST(slope_kinds, unsupported_kinds_are_refused_with_their_text) {
  // Matching the text as well as the exception type shows that each kind reached its own refusal.
  const std::vector<std::pair<int, std::string>> refused{
      {EXPRINFO_MONOME, "func_islp_eval: MONOME"}, {EXPRINFO_POLY, "func_islp_eval: POLY"},
      {EXPRINFO_IF, "func_islp_eval: IF"}, {-28, "func_islp_eval: Complex Operations"},
      {-33, "func_islp_eval: Table Operations"}, {EXPRINFO_ALLDIFF, "func_islp_eval: ALLDIFF"},
      {-52, "func_islp_eval: Matrix Operations"}, {-55, "func_islp_eval: Const Matrix Operations"}};
  for (auto const& [kind, text] : refused) {
    model m;
    W x = m.add_variable("x", {0, 1});
    W n = m.nary({x, x}, kind, {1, 1}, 0.0);
    // Fixed ranges: the interval evaluator would refuse these kinds first.
    const std::vector<interval> ranges(m.number_of_nodes(), interval(0.0, 1.0));
    // Building stays outside the try: nary has to accept these kinds, and only the slope
    // evaluation may refuse them.
    try {
      testing::slopes_of(m, n, ranges, {0.5});
      ADD_FAILURE() << kind << " was accepted";
    } catch (nyi_exception const& e) {
      EXPECT_EQ(e.what(), text);
    }
  }
  model m;
  W x = m.add_variable("x", {0, 1});
  // A number no rule knows is reported differently from a known but unsupported kind: as an
  // api_exception of type api_programming_error, with the number in its text.
  W n = m.nary({x}, -57, {1}, 0.0);
  std::vector<interval> ranges(m.number_of_nodes(), interval(0.0, 1.0));
  try {
    testing::slopes_of(m, n, ranges, {0.5});
    ADD_FAILURE() << "-57 was accepted";
  } catch (api_exception const& e) {
    EXPECT_EQ(e.type(), api_programming_error);
    EXPECT_EQ(std::string(e.what()), "func_islp_eval: unknown function type -57");
  }
}

}  // namespace
}  // namespace zeph
