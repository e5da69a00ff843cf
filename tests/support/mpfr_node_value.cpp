/*
 * Computes reference values of an expression graph with MPFR numbers, one node at a time.
 * mpfr_model_values walks the nodes in topological order, fills variables and constants directly
 * and hands operator nodes to mpfr_node_value with their children's values. NaN is the mark for an
 * undefined value: it comes from a domain check or an infinite result and passes from a child to
 * the operators above it. A root therefore holds a number only if everything below it is defined.
 */
#include "tests/support/mpfr_node_value.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zeph::test {

namespace {

mpfr_real undefined() { return mpfr_real(std::numeric_limits<double>::quiet_NaN()); }

// An infinite result marks a pole or log(0): the function has no value
// there.
mpfr_real defined_or_nan(mpfr_real const& v) { return mpfr_number_p(v.get()) ? v : undefined(); }

bool is_zero(mpfr_real const& v) { return mpfr_zero_p(v.get()) != 0; }

mpfr_real sqr(mpfr_real const& a) { return a * a; }

// Exponent 0 gives 1 even for a zero base. A zero base with a negative exponent gives infinity,
// which mpfr_node_value ends up reporting as NaN.
mpfr_real power(mpfr_real const& a, long long n) {
  mpfr_real r;
  mpfr_pow_si(r.get(), a.get(), static_cast<long>(n), MPFR_RNDN);
  return r;
}

// x^y as exp(y log x): a negative base has no value; 0^y is 0 for y > 0.
mpfr_real real_power(mpfr_real const& x, mpfr_real const& y) {
  if (mpfr_sgn(x.get()) < 0) return undefined();
  if (is_zero(x)) return mpfr_sgn(y.get()) > 0 ? mpfr_real(0.0) : undefined();
  return pow(x, y);
}

mpfr_real abs_value(mpfr_real const& a) { return mpfr_sgn(a.get()) < 0 ? mpfr_real(0.0) - a : a; }

// -2 sinh(c sqrt(x)) / sqrt(x) for x >= 0, with the limit -2c at 0.
mpfr_real sinhsqrt(mpfr_real const& x, double c) {
  if (mpfr_sgn(x.get()) < 0) return undefined();
  if (is_zero(x)) return mpfr_real(-2.0 * c);
  const mpfr_real s = sqrt(x);
  // For x = 4 and c = 1 this is -2 sinh(2) / 2 = -sinh(2).
  return mpfr_real(-2.0) * sinh(mpfr_real(c) * s) / s;
}

}  // namespace

bool less(mpfr_real const& a, mpfr_real const& b) { return mpfr_less_p(a.get(), b.get()) != 0; }
bool less_equal(mpfr_real const& a, mpfr_real const& b) { return mpfr_lessequal_p(a.get(), b.get()) != 0; }

mpfr_real mpfr_node_value(expression_node const& n, std::vector<mpfr_real> const& x) {
  // This comes before the switch because some kinds would lose a NaN: comparisons with NaN are
  // false, so max and min would skip such a child. An undefined branch of EXPRINFO_IF counts too,
  // even when the other branch is chosen.
  for (mpfr_real const& v : x)
    if (v.is_nan()) return undefined();
  const std::size_t k = x.size();
  // at() throws when the node has fewer coefficients than its kind needs.
  auto c = [&](std::size_t i) { return mpfr_real(n.coeffs.at(i)); };
  auto scaled = [&](std::size_t i) { return c(i) * x[i]; };
  auto shifted = [&] { return scaled(0) + mpfr_real(n.params.nd()); };
  mpfr_real v;
  switch (n.function_type) {
    // Only EXPRINFO_SUM adds the constant: with nd 1, coefficients 2 and 3 and children 4 and 5 it
    // gives 1 + 8 + 15 = 24, and EXPRINFO_LINEAR gives 23.
    case EXPRINFO_SUM: case EXPRINFO_LINEAR: {
      v = mpfr_real(n.function_type == EXPRINFO_SUM ? n.params.nd() : 0.0);
      for (std::size_t i = 0; i < k; ++i) v = v + scaled(i);
      break;
    }
    case EXPRINFO_PROD:
      v = mpfr_real(n.params.nd());
      for (std::size_t i = 0; i < k; ++i) v = v * x[i];
      break;
    case EXPRINFO_DIV:
      v = mpfr_real(n.params.nd()) * x[0];
      for (std::size_t i = 1; i < k; ++i) {
        if (is_zero(x[i])) return undefined();
        v = v / x[i];
      }
      break;
    // The constant competes with the scaled children: with nd 0 and terms -2 and -3 the maximum is
    // 0.
    case EXPRINFO_MAX: case EXPRINFO_MIN: {
      v = mpfr_real(n.params.nd());
      for (std::size_t i = 0; i < k; ++i) {
        const mpfr_real t = scaled(i);
        if (n.function_type == EXPRINFO_MAX ? less(v, t) : less(t, v)) v = t;
      }
      break;
    }
    // The coefficient is raised along with its child: coefficient 2, child 3 and exponent 2 give
    // 36.
    case EXPRINFO_MONOME:
      v = mpfr_real(1.0);
      for (std::size_t i = 0; i < k; ++i) v = v * power(scaled(i), n.params.n().at(i));
      break;
    case EXPRINFO_SCPROD:
      v = mpfr_real(0.0);
      for (std::size_t i = 0; i + 1 < k; i += 2) v = v + scaled(i) * scaled(i + 1);
      break;
    case EXPRINFO_RECIPROCAL:
      if (is_zero(x[0])) return undefined();
      v = mpfr_real(n.params.nd()) / x[0];
      break;
    case EXPRINFO_SQUARE: v = sqr(shifted()); break;
    case EXPRINFO_SQRT: v = sqrt(shifted()); break;
    case EXPRINFO_ABS: v = abs_value(shifted()); break;
    case EXPRINFO_IPOW: v = power(scaled(0), n.params.nn()); break;
    case EXPRINFO_EXP: v = exp(shifted()); break;
    case EXPRINFO_LOG: v = log(shifted()); break;
    case EXPRINFO_SIN: v = sin(shifted()); break;
    case EXPRINFO_COS: v = cos(shifted()); break;
    case EXPRINFO_GAUSS: {
      auto const& p = n.params.d();
      const mpfr_real w = (scaled(0) - mpfr_real(p.at(0))) / mpfr_real(p.at(1));
      v = exp(mpfr_real(0.0) - sqr(w));
      break;
    }
    case EXPRINFO_POW: v = real_power(shifted(), scaled(1)); break;
    case EXPRINFO_ATAN2:
      // The angle in (-pi, pi]: adding +0 makes a zero y of either sign +0,
      // so the negative horizontal axis gives pi; the origin has none.
      if (is_zero(scaled(0)) && is_zero(scaled(1))) return undefined();
      v = atan2(scaled(0) + mpfr_real(0.0), scaled(1));
      break;
    case EXPRINFO_IF: {
      const interval b = n.params.ni();
      const mpfr_real t = scaled(0);
      // Both ends of the interval belong to the inside, so t equal to a bound picks child 1.
      const bool inside = less_equal(mpfr_real(b.inf()), t) && less_equal(t, mpfr_real(b.sup()));
      v = inside ? scaled(1) : scaled(2);
      break;
    }
    case EXPRINFO_XEXP: v = x[0] * exp(c(0) * x[0]); break;
    case EXPRINFO_SINHSQRT: v = sinhsqrt(x[0], n.coeffs.at(0)); break;
    // Children 1, 2 and 3 give (1 - 2 + 3)^2 + 4 * 1 * 2 = 12.
    case EXPRINFO_ASQR: v = sqr(x[0] - x[1] + x[2]) + mpfr_real(4.0) * x[0] * x[1]; break;
    default:
      // An unknown kind throws, so that it cannot be mistaken for an undefined value.
      throw std::logic_error("mpfr_node_value: kind " + std::to_string(n.function_type));
  }
  return defined_or_nan(v);
}

std::vector<mpfr_real> mpfr_model_values(model const& m, std::vector<double> const& x) {
  // Slots start as NaN. The loop relies on children coming before their parents, since args copies
  // the children's slots.
  std::vector<mpfr_real> v(m.number_of_nodes());
  std::vector<mpfr_real> args;
  for (unsigned num : m.topological_order()) {
    expression_node const& n = m.node(num);
    if (n.function_type == EXPRINFO_VARIABLE) {
      v[num] = mpfr_real(x.at(static_cast<std::size_t>(n.params.nn())));
    } else if (n.function_type == EXPRINFO_CONSTANT) {
      v[num] = mpfr_real(n.params.nd());
    } else if (n.function_type == EXPRINFO_GHOST) {
      v[num] = mpfr_real(0.0);
    } else {
      args.clear();
      for (expression_node const* ch : n.child_nodes()) args.push_back(v[ch->node_num]);
      v[num] = mpfr_node_value(n, args);
    }
  }
  return v;
}

}  // namespace zeph::test
