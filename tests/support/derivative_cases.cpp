/*
 * Builds a table of small functions of x and y, each given twice: as a recipe that assembles an
 * expression graph and as a formula over hyperdual numbers. Three helpers generate the families
 * that differ only in kind, exponent or signs, and the remaining cases are written out in full.
 * Nothing ties the two forms together except equal constants, so a coefficient changed in a recipe
 * must be changed in its formula as well.
 */
#include "tests/support/derivative_cases.hpp"

namespace zeph::test {
namespace {

using W = model::walker;
using H = hyperdual;

// Both boxes are positive and away from zero: x y stays in [1.17, 1.595] and x + y in [2.2, 2.55].
// The logarithms, roots and divisions in the cases that use them are therefore defined on the
// whole box.
interval const X(0.9, 1.1), Y(1.3, 1.45);

W prod(model& m, W a, W b) { return m.nary({a, b}, EXPRINFO_PROD); }
W sum(model& m, W a, W b) { return m.nary({a, b}, EXPRINFO_SUM, {1.0, 1.0}); }

// kind(c x y + nd) for a one-child kind.
derivative_case unary(std::string name, int kind, double c, double nd,
                      std::function<H(H const&)> f) {
  // The lambdas capture by copy because they are called long after this function and its
  // parameters are gone.
  return {name, kind, X, Y,
          [=](model& m, W x, W y) { return m.nary({prod(m, x, y)}, kind, {c}, nd); },
          [=](H const& x, H const& y) { return f(c * (x * y) + nd); }};
}

derivative_case ipow_case(int n) {
  // Test names may hold only letters, digits and underscores, so the minus sign becomes a suffix:
  // 2 gives ipow_2 and -2 gives ipow_2_negative.
  return {"ipow_" + std::to_string(n < 0 ? -n : n) + (n < 0 ? "_negative" : ""),
          EXPRINFO_IPOW, X, Y,
          [=](model& m, W x, W y) {
            // The node's parameter is the integer exponent here, not a real offset. The base 1.5
            // (x + y) lies in [3.3, 3.825], so negative exponents are defined too.
            return m.nary({sum(m, x, y)}, EXPRINFO_IPOW, {1.5}, basic_alltype(n));
          },
          [=](H const& x, H const& y) { return ipow(1.5 * (x + y), n); }};
}

// atan2(c0 x y, c1 (x + y)) over a box whose signs put it in one quadrant.
derivative_case atan2_case(std::string name, double c0, double c1, interval x, interval y) {
  // The two "across" cases let one argument change sign. With x in [-0.1, 0.2], 2 x y runs from
  // -0.29 to 0.58 while x + y is at least 1.2, so the angle passes through 0 and stays off the
  // cut.
  return {name, EXPRINFO_ATAN2, x, y,
          [=](model& m, W a, W b) {
            return m.nary({prod(m, a, b), sum(m, a, b)}, EXPRINFO_ATAN2, {c0, c1});
          },
          [=](H const& a, H const& b) { return atan2(c0 * (a * b), c1 * (a + b)); }};
}

std::vector<derivative_case> make_cases() {
  std::vector<derivative_case> cases = {
      {"sum", EXPRINFO_SUM, X, Y,
       [](model& m, W x, W y) { return m.nary({x, y}, EXPRINFO_SUM, {2.0, 3.0}, 1.0); },
       [](H const& x, H const& y) { return 2.0 * x + 3.0 * y + 1.0; }},
      {"linear", EXPRINFO_LINEAR, X, Y,
       [](model& m, W x, W y) { return m.nary({prod(m, x, y), y}, EXPRINFO_LINEAR, {1.0, -4.0}); },
       [](H const& x, H const& y) { return x * y - 4.0 * y; }},
      {"product", EXPRINFO_PROD, X, Y,
       [](model& m, W x, W y) {
         // x and y reach the root both directly and through the sum, so their derivatives have to
         // be added up over several paths.
         return m.nary({x, y, sum(m, x, y)}, EXPRINFO_PROD, {}, 5.0);
       },
       [](H const& x, H const& y) { return 5.0 * (x * y * (x + y)); }},
      {"reciprocal", EXPRINFO_RECIPROCAL, X, Y,
       [](model& m, W x, W y) { return m.nary({prod(m, x, y)}, EXPRINFO_RECIPROCAL, {}, 3.0); },
       [](H const& x, H const& y) { return H::constant(3.0) / (x * y); }},
      unary("square", EXPRINFO_SQUARE, 2.0, 1.0, [](H const& u) { return sqr(u); }),
      unary("sqrt", EXPRINFO_SQRT, 0.5, 2.0, [](H const& u) { return sqrt(u); }),
      unary("exp", EXPRINFO_EXP, 0.5, -1.0, [](H const& u) { return exp(u); }),
      unary("log", EXPRINFO_LOG, 2.0, 1.0, [](H const& u) { return log(u); }),
      unary("sin", EXPRINFO_SIN, 3.0, 0.5, [](H const& u) { return sin(u); }),
      unary("cos", EXPRINFO_COS, 3.0, 0.5, [](H const& u) { return cos(u); }),
      {"gauss", EXPRINFO_GAUSS, X, Y,
       [](model& m, W x, W y) {
         return m.nary({prod(m, x, y)}, EXPRINFO_GAUSS, {2.0}, std::vector<double>{0.3, 1.7});
       },
       [](H const& x, H const& y) {
         // Hyperdual numbers have no operator for subtracting or dividing by a double, hence the
         // added -0.3 and the constant divisor.
         H const z = (2.0 * (x * y) + -0.3) / H::constant(1.7);
         return exp(-1.0 * sqr(z));
       }},
      {"pow", EXPRINFO_POW, X, Y,
       [](model& m, W x, W y) {
         // The offset 1 belongs to the base, not to the exponent. The base is at least 2 * 1.17 +
         // 1 = 3.34, so the formula may take its logarithm.
         return m.nary({prod(m, x, y), sum(m, x, y)}, EXPRINFO_POW, {2.0, 0.5}, 1.0);
       },
       [](H const& x, H const& y) { return exp(0.5 * (x + y) * log(2.0 * (x * y) + 1.0)); }},
      {"div", EXPRINFO_DIV, X, Y,
       [](model& m, W x, W y) { return m.nary({sum(m, x, y), prod(m, x, y)}, EXPRINFO_DIV, {}, 2.0); },
       [](H const& x, H const& y) { return 2.0 * (x + y) / (x * y); }},
      atan2_case("atan2_first_quadrant", 1.0, 1.0, X, Y),
      atan2_case("atan2_second_quadrant", 1.0, -1.5, X, Y),
      atan2_case("atan2_third_quadrant", -1.0, -1.5, X, Y),
      atan2_case("atan2_across_x_axis", 2.0, 1.0, interval(-0.1, 0.2), interval(1.3, 1.45)),
      atan2_case("atan2_across_y_axis", 1.0, 1.0, interval(-1.44, -1.3), interval(1.31, 1.45)),
      {"xexp", EXPRINFO_XEXP, X, Y,
       [](model& m, W x, W y) { return m.nary({prod(m, x, y)}, EXPRINFO_XEXP, {-0.7}); },
       [](H const& x, H const& y) { return (x * y) * exp(-0.7 * (x * y)); }},
      {"sinhsqrt", EXPRINFO_SINHSQRT, X, Y,
       [](model& m, W x, W y) { return m.nary({prod(m, x, y)}, EXPRINFO_SINHSQRT, {0.8}); },
       [](H const& x, H const& y) {
         // The root and the division by s both need x y > 0, which this box guarantees.
         H const s = sqrt(x * y);
         return -2.0 * sinh(0.8 * s) / s;
       }},
      {"asqr", EXPRINFO_ASQR, X, Y,
       [](model& m, W x, W y) { return m.nary({x, y, prod(m, x, y)}, EXPRINFO_ASQR); },
       [](H const& x, H const& y) { return sqr(x - y + x * y) + 4.0 * (x * y); }},
  };
  // For 0 and 1 the second derivative vanishes, for 2 it is constant, and the negative exponents
  // give reciprocals of powers.
  for (int n : {0, 1, 2, 3, 5, -1, -2, -3}) cases.push_back(ipow_case(n));
  return cases;
}

}  // namespace

std::vector<derivative_case> const& derivative_cases() {
  // Built on the first call and kept until the program ends, so references to the cases stay
  // valid.
  static std::vector<derivative_case> const cases = make_cases();
  return cases;
}

std::string case_name(derivative_case const& c) { return c.name; }

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the object's
// bytes.
void PrintTo(derivative_case const& c, std::ostream* os) { *os << c.name; }

}  // namespace zeph::test
