/*
 * Computes double values for node kinds whose formula takes more than one operation, and tests
 * whether a point lies in an interval. The functions keep no state: the evaluator's step passes in
 * the child value, coefficient and parameters and stores what comes back. Malformed gauss
 * parameters and kinds that are not unary end in an api_exception.
 */
#include "engines/quellet/ostrand_info_double_kinds.hpp"

#include <cfloat>
#include <cmath>

#include "api/exceptions.hpp"
#include "platform/core/expression_kinds.hpp"

namespace zeph::double_kinds {

double power(double c, double x, int n) {
  const double y = c * x;
  switch (n) {
    case 0: return 1.0;
    case 1: return y;
    case 2: return y * y;
    case -1: return 1.0 / y;
    case -2: return 1.0 / (y * y);
    default: break;
  }
  // Testing the remainder against 0 also works for negative odd exponents, where it is -1. For odd
  // n the sign is taken out before the power: y = -2 with n = -3 gives -(2^-3) = -0.125.
  if (n % 2 == 0) return std::pow(std::fabs(y), n);
  return y < 0 ? -std::pow(-y, n) : std::pow(y, n);
}

// The coefficient scales the child before the parameter is added, so a square with c = 2, v = 3
// and parameter 1 is (6 + 1)^2 = 49.
double unary(int kind, double c, double v, basic_alltype const& params) {
  switch (kind) {
    case EXPRINFO_SQUARE: {
      const double u = c * v + params.nd();
      return u * u;
    }
    case EXPRINFO_SQRT: return std::sqrt(c * v + params.nd());
    case EXPRINFO_ABS: return std::fabs(c * v + params.nd());
    case EXPRINFO_IPOW: return power(c, v, params.nn());
    case EXPRINFO_EXP: return std::exp(c * v + params.nd());
    case EXPRINFO_LOG: return std::log(c * v + params.nd());
    case EXPRINFO_SIN: return std::sin(c * v + params.nd());
    case EXPRINFO_COS: return std::cos(c * v + params.nd());
    case EXPRINFO_GAUSS: {
      auto const& g = params.d();
      if (g.size() < 2)
        throw api_exception(api_data_error, "func_evaluator: gauss needs two parameters");
      // g[0] is the centre and g[1] the width: c = 1, v = 3 and g = (1, 2) give u = 1 and the
      // value exp(-1).
      const double u = (c * v - g[0]) / g[1];
      return std::exp(-(u * u));
    }
    case EXPRINFO_POLY: {
      auto const& a = params.d();
      if (a.empty()) return 0.0;
      const double t = c * v;
      double value = a.back();
      // Horner's scheme with a[j] the coefficient of t^j: a = (1, 2, 3) at t = 2 runs 3, 8, 17.
      // The decrement inside the test keeps the unsigned index from wrapping.
      for (std::size_t j = a.size() - 1; j-- > 0;) value = value * t + a[j];
      return value;
    }
    case EXPRINFO_XEXP: return v * std::exp(c * v);
    case EXPRINFO_SINHSQRT: {
      const double s = std::sqrt(v);
      return std::sinh(c * s) * (-2.0 / s);
    }
    default:
      throw api_exception(api_programming_error,
                          "func_evaluator: kind " + std::to_string(kind) + " is not unary");
  }
}

bool in_interval(double t, interval const& b) {
  if (std::isnan(t)) return false;
  // The second test keeps out an interval whose lower end is itself +infinity; the next line
  // mirrors this.
  if (t == INFINITY) return b.sup() == INFINITY && b.inf() <= DBL_MAX;
  if (t == -INFINITY) return b.inf() == -INFINITY && b.sup() >= -DBL_MAX;
  return b.inf() <= t && t <= b.sup();
}

// Column 0 must ascend, since the search stops at the first breakpoint past t. With rows (0,5),
// (1,7), (2,9), t = 1 gives 7 for -34 but 5 for -35, and t = 1.5 gives 8 for -32.
double table_lookup(int kind, linalg::matrix<double> const& table, double t) {
  const bool right_closed = kind == -35;
  int r = 0;
  for (; r < table.nrows(); ++r) {
    const double x = table(r, 0);
    if (right_closed ? x >= t : x > t) break;
  }
  // Tested before r == 0, so an empty table gives +infinity.
  if (r == table.nrows()) return INFINITY;
  if (r == 0) return -INFINITY;
  const double x0 = table(r - 1, 0), y0 = table(r - 1, 1);
  if (kind != -32) return y0;
  return y0 + (t - x0) * (table(r, 1) - y0) / (table(r, 0) - x0);
}

}  // namespace zeph::double_kinds
