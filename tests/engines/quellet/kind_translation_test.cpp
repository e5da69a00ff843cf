// Each node kind the info generator translates, alone as the objective of a
// small model: decoded from the 20 entries, at random points of the box
// (given as known optima, so that the translation sets its generated
// variables), the objective row equals the kind's value and every row holds
// (the model has no constraints, so every row is one of the translation's
// own definitions or a variable bound).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "tests/engines/quellet/info_decoder.hpp"
#include "tests/engines/quellet/translate_helper.hpp"

namespace zeph {
namespace {

using testing::decode_info;
using testing::decoded_info;
using walker = model::walker;
using point = std::vector<double>;

// One translated kind: build makes its node over the three model variables, and value computes the
// same quantity in plain arithmetic from the same point. The two are written independently of each
// other, so a change to a coefficient or parameter in one has to be repeated in the other.
struct kind_case {
  const char* name;
  // Also the range the random points are drawn from, so both ends must be finite. Kinds that
  // divide or take logarithms mostly use [0.5, 3], which keeps divisors and arguments away from
  // zero.
  interval box;  // of each of the three variables
  std::function<walker(model&, std::vector<walker> const&)> build;
  // Receives the three original coordinates only, not the longer vector that includes the
  // generated variables.
  std::function<double(point const&)> value;
};

// The type of params depends on the kind: a single number for most, integer exponents for the
// monomial, a vector of doubles for the Gauss and polynomial kinds, a matrix for the quadratic
// form.
walker node(model& m, std::vector<walker> const& ch, int kind, std::vector<double> coeffs = {},
            basic_alltype params = {}) {
  return m.nary(ch, kind, coeffs, params);
}

const double inf = INFINITY;

std::vector<kind_case> cases() {
  using V = std::vector<walker>;
  // For max and min the parameter is one more constant operand, so -inf and inf are the neutral
  // values that leave only the children. For the norms it is the order of the norm, with inf
  // selecting the largest absolute value.
  return {
      {"sum", {-3, 3}, [](model& m, V const& x) { return node(m, x, EXPRINFO_SUM, {2, -1, 0.5}, 1.5); },
       [](point const& x) { return 1.5 + 2 * x[0] - x[1] + 0.5 * x[2]; }},
      {"product_of_three", {-3, 3}, [](model& m, V const& x) { return node(m, x, EXPRINFO_PROD, {}, -2.0); },
       [](point const& x) { return -2 * x[0] * x[1] * x[2]; }},
      {"max_of_three", {-3, 3},
       [](model& m, V const& x) { return node(m, x, EXPRINFO_MAX, {1, -2, 0.5}, -inf); },
       [](point const& x) { return std::max({x[0], -2 * x[1], 0.5 * x[2]}); }},
      {"max_with_constant", {-3, 3},
       [](model& m, V const& x) { return node(m, x, EXPRINFO_MAX, {1, 1, 1}, 0.5); },
       [](point const& x) { return std::max({0.5, x[0], x[1], x[2]}); }},
      {"min_of_two", {-3, 3},
       [](model& m, V const& x) { return node(m, {x[0], x[1]}, EXPRINFO_MIN, {1, 3}, inf); },
       [](point const& x) { return std::min(x[0], 3 * x[1]); }},
      {"min_of_one", {-3, 3}, [](model& m, V const& x) { return node(m, {x[2]}, EXPRINFO_MIN, {2}, inf); },
       [](point const& x) { return 2 * x[2]; }},
      {"monomial", {0.5, 3},
       [](model& m, V const& x) { return node(m, x, EXPRINFO_MONOME, {1, 2, -1}, std::vector<int>{2, -1, 3}); },
       [](point const& x) { return x[0] * x[0] / (2 * x[1]) * std::pow(-x[2], 3); }},
      {"scalar_product", {-3, 3},
       [](model& m, V const& x) { return node(m, {x[0], x[1], x[2], x[0]}, EXPRINFO_SCPROD, {1, 2, 3, -1}); },
       [](point const& x) { return 2 * x[0] * x[1] - 3 * x[2] * x[0]; }},
      {"norm_1", {-3, 3}, [](model& m, V const& x) { return node(m, x, EXPRINFO_NORM, {1, -2, 1}, 1.0); },
       [](point const& x) { return std::fabs(x[0]) + std::fabs(2 * x[1]) + std::fabs(x[2]); }},
      {"norm_2", {-3, 3}, [](model& m, V const& x) { return node(m, x, EXPRINFO_NORM, {1, -2, 1}, 2.0); },
       [](point const& x) { return std::hypot(x[0], 2 * x[1], x[2]); }},
      {"norm_3", {-3, 3}, [](model& m, V const& x) { return node(m, x, EXPRINFO_NORM, {1, 1, 1}, 3.0); },
       [](point const& x) {
         // The absolute values matter because the order is odd: (1, -2, 0) gives the cube root of
         // 9, while signed cubes would give that of -7.
         return std::cbrt(std::pow(std::fabs(x[0]), 3) + std::pow(std::fabs(x[1]), 3) + std::pow(std::fabs(x[2]), 3));
       }},
      {"norm_inf", {-3, 3}, [](model& m, V const& x) { return node(m, x, EXPRINFO_NORM, {1, 1, -1}, inf); },
       [](point const& x) { return std::max({std::fabs(x[0]), std::fabs(x[1]), std::fabs(x[2])}); }},
      {"reciprocal", {0.5, 3}, [](model& m, V const& x) { return node(m, {x[0]}, EXPRINFO_RECIPROCAL, {}, 3.0); },
       [](point const& x) { return 3 / x[0]; }},
      {"reciprocal_negative", {-3, -0.5},
       [](model& m, V const& x) { return node(m, {x[0]}, EXPRINFO_RECIPROCAL, {}, 2.0); },
       [](point const& x) { return 2 / x[0]; }},
      {"square", {-3, 3}, [](model& m, V const& x) { return node(m, {x[1]}, EXPRINFO_SQUARE, {2}, -1.0); },
       [](point const& x) { return (2 * x[1] - 1) * (2 * x[1] - 1); }},
      {"square_root", {0, 3}, [](model& m, V const& x) { return node(m, {x[1]}, EXPRINFO_SQRT, {2}, 0.5); },
       [](point const& x) { return std::sqrt(2 * x[1] + 0.5); }},
      {"abs", {-3, 3}, [](model& m, V const& x) { return node(m, {x[0]}, EXPRINFO_ABS, {-2}, 1.0); },
       [](point const& x) { return std::fabs(-2 * x[0] + 1); }},
      {"integer_power_5", {-3, 3}, [](model& m, V const& x) { return node(m, {x[0]}, EXPRINFO_IPOW, {0.5}, 5); },
       [](point const& x) { return std::pow(0.5 * x[0], 5); }},
      {"integer_power_minus_3", {-3, -0.5},
       [](model& m, V const& x) { return node(m, {x[0]}, EXPRINFO_IPOW, {1}, -3); },
       [](point const& x) { return std::pow(x[0], -3); }},
      {"integer_power_minus_2", {-3, 3}, [](model& m, V const& x) { return node(m, {x[0]}, EXPRINFO_IPOW, {1}, -2); },
       [](point const& x) { return 1 / (x[0] * x[0]); }},
      {"exp_log_sin_cos", {0.5, 3},
       [](model& m, V const& x) {
         // Each univariate kind applies its function to coefficient * x + parameter, here 0.5 x_0
         // - 1. On this box the logarithm's argument 2 x_1 + 1 is at least 2. The sine and cosine
         // read the same variable with different coefficients and shifts, so they must stay
         // separate terms.
         auto e = node(m, {x[0]}, EXPRINFO_EXP, {0.5}, -1.0);
         auto l = node(m, {x[1]}, EXPRINFO_LOG, {2}, 1.0);
         auto s = node(m, {x[2]}, EXPRINFO_SIN, {1}, 0.3);
         auto c = node(m, {x[2]}, EXPRINFO_COS, {-1}, 0.0);
         return node(m, {e, l, s, c}, EXPRINFO_SUM, {1, 1, 1, 1}, 0.0);
       },
       [](point const& x) {
         return std::exp(0.5 * x[0] - 1) + std::log(2 * x[1] + 1) + std::sin(x[2] + 0.3) + std::cos(-x[2]);
       }},
      {"gauss", {-3, 3},
       [](model& m, V const& x) { return node(m, {x[0]}, EXPRINFO_GAUSS, {2}, std::vector<double>{1.0, 1.5}); },
       [](point const& x) { return std::exp(-std::pow((2 * x[0] - 1) / 1.5, 2)); }},
      {"polynomial", {-3, 3},
       [](model& m, V const& x) { return node(m, {x[0]}, EXPRINFO_POLY, {0.5}, std::vector<double>{1, -2, 0, 3}); },
       [](point const& x) { const double t = 0.5 * x[0]; return 1 - 2 * t + 3 * t * t * t; }},
      {"general_power", {0.5, 3},
       [](model& m, V const& x) { return node(m, {x[0], x[1]}, EXPRINFO_POW, {2, 0.5}, 1.0); },
       [](point const& x) { return std::pow(2 * x[0] + 1, 0.5 * x[1]); }},
      {"power_2_5", {0.5, 3}, [](model& m, V const& x) {
         // The exponent is a child node holding a constant, not a parameter; the parameter 0.0 is
         // the shift of the base.
         return node(m, {x[0], m.constant(2.5)}, EXPRINFO_POW, {1, 1}, 0.0); },
       [](point const& x) { return std::pow(x[0], 2.5); }},
      {"division_by_two", {0.5, 3}, [](model& m, V const& x) { return node(m, x, EXPRINFO_DIV, {}, 3.0); },
       [](point const& x) { return 3 * x[0] / x[1] / x[2]; }},
      {"atan2", {-3, 3}, [](model& m, V const& x) { return node(m, {x[0], x[1]}, EXPRINFO_ATAN2, {1, -2}); },
       [](point const& x) { return std::atan2(x[0], -2 * x[1]); }},
      {"linear_form", {-3, 3}, [](model& m, V const&) { return m.linear_form({{0, 2.0}, {2, -1.0}}); },
       [](point const& x) { return 2 * x[0] - x[2]; }},
      {"quadratic_form", {-3, 3},
       [](model& m, V const& x) {
         // Four rows for three variables: rows 0 to 2 hold the coefficients of x_i x_j, the last
         // row the linear ones. The matrix need not be symmetric: q(0, 2) = 2 and q(2, 0) = 0.5
         // add up to 2.5 x_0 x_2.
         linalg::matrix<double> q(4, 3);
         q(0, 0) = 1; q(0, 2) = 2; q(1, 1) = -1; q(2, 0) = 0.5; q(3, 1) = 3; q(3, 2) = -1;
         return node(m, x, EXPRINFO_QUAD, {}, q);
       },
       [](point const& x) {
         // At (1, 2, 3) this is 7 - 4 + 1.5 + 6 - 3 = 7.5.
         return x[0] * (x[0] + 2 * x[2]) - x[1] * x[1] + x[2] * 0.5 * x[0] + 3 * x[1] - x[2];
       }},
      // The objective, a product, becomes a factor of a later product and
      // gets a variable of its own there: the objective row reads it.
      {"objective_reused_as_a_factor", {-3, 3},
       [](model& m, V const& x) {
         auto p = node(m, {x[0], x[1]}, EXPRINFO_PROD, {}, 1.0);
         // The constraint is there to give p a second use. Inside the box the triple product is at
         // most 27 in absolute value, so the bounds of 1000 hold at every sampled point.
         m.add_constraint(node(m, {p, x[2]}, EXPRINFO_PROD, {}, 1.0), interval(-1000, 1000));
         return p;
       },
       [](point const& x) { return x[0] * x[1]; }},
      // A user function has no form: its parents see a variable of its own,
      // set to the function's value (0 for a node without callbacks).
      {"user_function_as_its_own_variable", {-3, 3},
       [](model& m, V const& x) {
         // The weight 2 makes any nonzero value of the function's variable show up in the
         // objective.
         return node(m, {node(m, {x[0]}, 1), x[1]}, EXPRINFO_SUM, {2, 1}, 0.5);
       },
       [](point const& x) { return 0.5 + x[1]; }},
      {"shared_square_of_a_product", {-3, 3},
       [](model& m, V const& x) {
         auto p = node(m, {x[0], x[1]}, EXPRINFO_PROD, {}, 1.0);
         // The square and the cube ask for powers of the same node with coefficient 1 and shift 0.
         // With p = 2 and x_2 = 3 the product is 4 * 8 * 3 = 96, which is p^5 x_2.
         auto s = node(m, {p}, EXPRINFO_SQUARE, {1}, 0.0);
         auto q = node(m, {p}, EXPRINFO_IPOW, {1}, 3);
         return node(m, {s, q, x[2]}, EXPRINFO_PROD, {}, 1.0);
       },
       [](point const& x) { const double p = x[0] * x[1]; return p * p * p * p * p * x[2]; }},
  };
}

// Found by googletest through argument-dependent lookup, so it has to stay in the namespace of
// kind_case. Without it a failure would print the raw bytes of the parameter.
void PrintTo(kind_case const& c, std::ostream* os) { *os << c.name; }

class kind_translation : public ::testing::TestWithParam<kind_case> {};

TEST_P(kind_translation, decoded_objective_equals_the_kind_and_every_row_holds) {
  kind_case const& c = GetParam();
  model m;
  std::vector<walker> x;
  // The order of creation ties variable j to coordinate j of a point; linear_form also refers to
  // the variables by these indices.
  for (int j = 0; j < 3; ++j) x.push_back(m.add_variable("x" + std::to_string(j), c.box));
  m.set_objective(c.build(m, x), 1);
  // The fixed seed gives the same points on each run with the same standard library, so a reported
  // point key can be reproduced.
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> pick(c.box.inf(), c.box.sup());
  // The points must be stored before the translation, which computes the generated variables'
  // values from them.
  for (int p = 0; p < 20; ++p) m.known_optima()[p] = {pick(gen), pick(gen), pick(gen)};

  auto t = testing::translate(m);
  ASSERT_TRUE(t.refusal.empty()) << t.refusal;
  const decoded_info d = decode_info(t.answer);
  // A zero row number would wrap around in objective(), which subtracts 1 from it, so the test has
  // to stop here.
  ASSERT_NE(d.opt, 0u);
  unsigned o = 0;
  for (auto const& [key, at] : m.known_optima()) {
    // The optima are matched to the map by position, so they must come in the map's iteration
    // order.
    auto const& full = d.optima[o++];
    double magnitude = 0;
    const double want = c.value(at);
    const double got = d.objective(full, &magnitude);
    // The error is measured against the sum of absolute terms as well as the result, which allows
    // for cancellation: terms 1000 and -999.9 leave 0.1 but are judged on a scale of about 2000.
    EXPECT_LE(std::fabs(got - want), 1e-9 * std::max({std::fabs(want), magnitude, 1e-300}))
        << "at point " << key << ": " << got << " != " << want;
    for (std::size_t r = 0; r < d.rows.size(); ++r) {
      const double v = d.row_value(r, full, &magnitude);
      const double tol = 1e-9 * (1.0 + magnitude);
      // An infinite bound stays infinite after the tolerance, so an open side passes. A NaN, which
      // the decoder stores for a constant that is not a number, fails the comparison.
      EXPECT_TRUE(v >= d.lower[r] - tol && v <= d.upper[r] + tol)
          << "point " << key << " row " << r + 1 << " = " << v << " outside [" << d.lower[r] << ", "
          << d.upper[r] << "]";
    }
    for (auto const& u : d.unis) {
      // Argument and result are 0-based positions in the full vector. The tolerance is tighter
      // than for rows because just one function evaluation separates the two values.
      const double want_u = decoded_info::apply(u.name, u.a * full.at(u.argument) + u.b);
      EXPECT_LE(std::fabs(full.at(u.result) - want_u), 1e-12 * (1 + std::fabs(want_u))) << u.name;
    }
  }
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(kinds, kind_translation, ::testing::ValuesIn(cases()),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zeph
