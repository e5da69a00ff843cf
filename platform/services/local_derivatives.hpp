#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "api/evaluators/node_value.hpp"
#include "api/exceptions.hpp"
#include "platform/core/expression_node.hpp"
#include "platform/core/interval.hpp"
#include "platform/services/dual_number.hpp"

namespace zeph::local_math {

// Double counterparts of the interval and dual functions, so that one
// templated body serves all three number types; the kinds' values come from
// node_value, shared with the interval evaluator.
using namespace node_value;

// The point value that decides the branch of max, min and abs.
inline double local_value(double a) { return a; }
inline double local_value(const dual& a) { return a.v; }

inline const std::vector<double>& extra_doubles(const expression_node& node) { return node.params.d(); }

// The kinds local_eval computes.
inline bool has_local_eval(int kind) {
  switch (kind) {
    case EXPRINFO_SUM: case EXPRINFO_LINEAR: case EXPRINFO_LIN: case EXPRINFO_PROD:
    case EXPRINFO_MAX: case EXPRINFO_MIN: case EXPRINFO_MONOME: case EXPRINFO_SCPROD:
    case EXPRINFO_RECIPROCAL: case EXPRINFO_SQUARE: case EXPRINFO_SQRT: case EXPRINFO_ABS:
    case EXPRINFO_IPOW: case EXPRINFO_EXP: case EXPRINFO_LOG: case EXPRINFO_SIN:
    case EXPRINFO_COS: case EXPRINFO_GAUSS: case EXPRINFO_POW: case EXPRINFO_DIV:
    case EXPRINFO_ATAN2: case EXPRINFO_IF: case EXPRINFO_XEXP: case EXPRINFO_ASQR:
      return true;
    default:
      return false;
  }
}

[[noreturn]] inline void unsupported(const expression_node& node) {
  throw nyi_exception("local derivatives: node kind " + std::to_string(node.function_type) +
                      " is not supported");
}

// The partial derivative of f(u), u = c x + nd, with respect to x for a kind
// of `is_shifted`, from u and r = f(u). A point evaluation decides the sign
// of abs; an enclosure's partial there stays 0.
template <int Kind, class T>
T shifted_partial(double c, T const& u, T const& r) {
  if constexpr (Kind == EXPRINFO_SQUARE) return T(2.0 * c) * u;
  else if constexpr (Kind == EXPRINFO_SQRT) return T(c) / (T(2.0) * r);
  else if constexpr (Kind == EXPRINFO_ABS) {
    if constexpr (std::is_same_v<T, interval>) return T(0.0);
    else return T(local_value(u) < 0.0 ? -c : c);
  } else if constexpr (Kind == EXPRINFO_EXP) return T(c) * r;
  else if constexpr (Kind == EXPRINFO_LOG) return T(c) / u;
  else if constexpr (Kind == EXPRINFO_SIN) return T(c) * cos(u);
  else {
    static_assert(Kind == EXPRINFO_COS, "not a kind of is_shifted");
    return -T(c) * sin(u);
  }
}

// A kind of `is_shifted` of the child's value x: its value and, when d is
// given, its partial in *d (only then: a value alone needs no cosine of a
// sine). The point evaluator calls it with c and nd kept
// beside its steps.
template <int Kind, class T>
T shifted_local(double c, double nd, T const& x, T* d) {
  const T u = shifted(c, nd, x);
  const T r = of_shifted<Kind>(u);
  if (d) *d = shifted_partial<Kind>(c, u, r);
  return r;
}

// The partials of a product nd x(0) .. x(k - 1), written to d[0] .. d[k - 1].
// Prefix and suffix products avoid dividing by a zero factor: d[i] holds
// the product of the factors before i, then times nd and the product of
// those after i.
template <class T, class Values>
void product_partials(double nd, std::size_t k, Values const& x, T* d) {
  if (k == 0) return;
  d[0] = T(1.0);
  for (std::size_t i = 0; i + 1 < k; ++i) d[i + 1] = d[i] * x(i);
  const T n(nd);
  T after(1.0);
  for (std::size_t i = k; i-- > 0;) {
    d[i] = n * d[i] * after;
    after = after * x(i);
  }
}

// The partials of a quotient r = nd x(0) / x(1) / ... / x(k - 1) (k > 0),
// written to d[0] .. d[k - 1].
template <class T, class Values>
void quotient_partials(double nd, std::size_t k, Values const& x, T const& r, T* d) {
  T denom(1.0);
  for (std::size_t i = 1; i < k; ++i) denom *= x(i);
  d[0] = T(nd) / denom;
  for (std::size_t i = 1; i < k; ++i) d[i] = -r / x(i);
}

// The value of an operator node from the values x of its children (in child
// order) and, when d is given, its partial derivative with respect to each
// child, written to d[0] .. d[x.size() - 1]. T is double, dual (partials
// along a direction) or interval (a value enclosure). Variables and
// constants carry no operator and are not handled. Nothing is allocated
// except for a monomial's partials, so that a point evaluation of a fixed
// graph runs in the stores its caller made once.
template <class T>
T local_eval(const expression_node& node, std::span<const T> x, T* d) {
  const std::size_t k = x.size();
  const auto& c = node.coeffs;
  if (d) std::fill(d, d + k, T(0.0));

  switch (node.function_type) {
    case EXPRINFO_SUM:
    case EXPRINFO_LINEAR:
      if (d)
        for (std::size_t i = 0; i < k; ++i) d[i] = T(c[i]);
      return fold(node, x);
    case EXPRINFO_LIN: {
      T s(0.0);
      for (std::size_t i = 0; i < k; ++i) {
        s += T(c[i]) * x[i];
        if (d) d[i] = T(c[i]);
      }
      return s;
    }
    case EXPRINFO_PROD: {
      if (d && k > 0) product_partials(node.params.nd(), k, [x](std::size_t i) -> T const& { return x[i]; }, d);
      return fold(node, x);
    }
    case EXPRINFO_MAX:
    case EXPRINFO_MIN: {
      const T best = fold(node, x);
      if (d) {
        // Only a point evaluation has a branch; the first child at the
        // extremum carries the derivative.
        if constexpr (!std::is_same_v<T, interval>)
          for (std::size_t i = 0; i < k; ++i)
            if (local_value(T(c[i]) * x[i]) == local_value(best)) {
              d[i] = T(c[i]);
              break;
            }
      }
      return best;
    }
    case EXPRINFO_MONOME: {
      const auto& e = node.params.n();
      if (d) {
        std::vector<T> f(k);
        for (std::size_t i = 0; i < k; ++i) f[i] = int_power(T(c[i]) * x[i], e[i]);
        for (std::size_t i = 0; i < k; ++i) {
          T rest(1.0);
          for (std::size_t j = 0; j < k; ++j)
            if (j != i) rest *= f[j];
          d[i] = T(e[i] * c[i]) * int_power(T(c[i]) * x[i], e[i] - 1) * rest;
        }
      }
      return fold(node, x);
    }
    case EXPRINFO_SCPROD: {
      for (std::size_t i = 0; d && i + 1 < k; i += 2) {
        d[i] = T(c[i]) * (T(c[i + 1]) * x[i + 1]);
        d[i + 1] = T(c[i + 1]) * (T(c[i]) * x[i]);
      }
      return fold(node, x);
    }
    case EXPRINFO_RECIPROCAL: {
      if (d) d[0] = -T(node.params.nd()) / sqr(x[0]);
      return unary(node, x[0]);
    }
    case EXPRINFO_SQUARE: return shifted_local<EXPRINFO_SQUARE>(c[0], node.params.nd(), x[0], d);
    case EXPRINFO_SQRT: return shifted_local<EXPRINFO_SQRT>(c[0], node.params.nd(), x[0], d);
    case EXPRINFO_ABS: return shifted_local<EXPRINFO_ABS>(c[0], node.params.nd(), x[0], d);
    case EXPRINFO_EXP: return shifted_local<EXPRINFO_EXP>(c[0], node.params.nd(), x[0], d);
    case EXPRINFO_LOG: return shifted_local<EXPRINFO_LOG>(c[0], node.params.nd(), x[0], d);
    case EXPRINFO_SIN: return shifted_local<EXPRINFO_SIN>(c[0], node.params.nd(), x[0], d);
    case EXPRINFO_COS: return shifted_local<EXPRINFO_COS>(c[0], node.params.nd(), x[0], d);
    case EXPRINFO_IPOW: {
      const long long n = node.params.nn();
      if (d) d[0] = T(static_cast<double>(n) * c[0]) * int_power(T(c[0]) * x[0], n - 1);
      return unary(node, x[0]);
    }
    case EXPRINFO_GAUSS: {
      const T g = unary(node, x[0]);
      if (d) {
        const auto& p = extra_doubles(node);
        const T w = (T(c[0]) * x[0] - T(p[0])) / T(p[1]);
        d[0] = T(-2.0 * c[0] / p[1]) * w * g;
      }
      return g;
    }
    case EXPRINFO_POW: {
      const T r = raise(node, x[0], x[1]);
      if (d) {
        const T u = pow_base(node, x[0]), v = T(c[1]) * x[1];
        d[0] = T(c[0]) * v * pow(u, v - T(1.0));
        d[1] = T(c[1]) * log(u) * r;
      }
      return r;
    }
    case EXPRINFO_DIV: {
      const T r = fold(node, x);
      if (d && k > 0) quotient_partials(node.params.nd(), k, [x](std::size_t i) -> T const& { return x[i]; }, r, d);
      return r;
    }
    case EXPRINFO_ATAN2: {
      if (d) {
        const T a = T(c[0]) * x[0], b = T(c[1]) * x[1];
        const T q = sqr(a) + sqr(b);
        d[0] = T(c[0]) * b / q;
        d[1] = -T(c[1]) * a / q;
      }
      return angle(node, x[0], x[1]);
    }
    case EXPRINFO_IF: {
      // c_1 x_1 where c_0 x_0 lies in b, else c_2 x_2; an enclosure that
      // cannot decide takes both branches.
      const interval b = node.params.ni();
      const T test = T(c[0]) * x[0];
      const T yes = T(c[1]) * x[1], no = T(c[2]) * x[2];
      if constexpr (std::is_same_v<T, interval>) {
        if (test.is_empty()) return test;
        interval common = test;
        common.intersectwith(b);
        if (common.is_empty()) return no;
        if (test.inf() >= b.inf() && test.sup() <= b.sup()) return yes;
        interval both = yes;
        return both.hullwith(no);
      } else {
        const bool inside = b.contains(local_value(test));
        if (d) d[inside ? 1 : 2] = T(c[inside ? 1 : 2]);
        return inside ? yes : no;
      }
    }
    case EXPRINFO_XEXP: {
      if (d) {
        const T e = exp(T(c[0]) * x[0]);
        d[0] = e * (T(1.0) + T(c[0]) * x[0]);
      }
      return unary(node, x[0]);
    }
    case EXPRINFO_ASQR: {
      if (d) {
        const T s = x[0] - x[1] + x[2];
        d[0] = T(2.0) * s + T(4.0) * x[1];
        d[1] = T(-2.0) * s + T(4.0) * x[0];
        d[2] = T(2.0) * s;
      }
      return asqr(x[0], x[1], x[2]);
    }
    default:
      unsupported(node);
  }
}

}  // namespace zeph::local_math
