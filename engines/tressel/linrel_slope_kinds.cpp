// The forward slope rules, one per node kind. Every slot encloses the slope
// of the node between any point of its child's centre enclosure E and any
// point of the child's range R (see linrel_slope_eval.hpp); kinds whose slope
// function is awkward to bound use the mean-value form instead, the
// derivative's range over the hull of E and R. Where that hull meets a pole,
// a domain edge or a branch cut, the slot is the whole line.

#include <cmath>

#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"
#include "engines/tressel/linrel_slope_eval.hpp"

namespace zeph {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

interval whole_line() { return interval(-inf, inf); }

interval hull(interval a, interval const& b) { return a.hullwith(b); }

bool meets_zero(interval const& x) { return !(x.lo > 0.0 || x.hi < 0.0); }

double coeff(expression_node const& n, unsigned j) { return j < n.coeffs.size() ? n.coeffs[j] : 1.0; }

}  // namespace

void func_islp_eval::initial_result(expression_node const& n) {
  auto& c = eval_data.current;
  switch (n.function_type) {
    case EXPRINFO_SUM: case EXPRINFO_RECIPROCAL: case EXPRINFO_MAX: case EXPRINFO_MIN: {
      const double d = n.params.nd();
      c = {d, interval(d), interval(d)};
      eval_data.winner = 0;
      break;
    }
    case EXPRINFO_LINEAR:
      c = {0.0, interval(0.0), interval(0.0)};
      break;
    case EXPRINFO_PROD: {
      const double d = n.params.nd();
      c = {d, interval(d), interval(d)};
      break;
    }
    default:
      break;
  }
}

void func_islp_eval::take_child(expression_node const& n, func_islp_return_type const& r) {
  auto& d = eval_data;
  auto& c = d.current;
  auto& s = slots(n);
  switch (n.function_type) {
    case EXPRINFO_CONSTANT: {
      const double v = n.params.nd();
      c = {v, range_of(n), interval(v)};
      return;
    }
    case EXPRINFO_VARIABLE: {
      const int i = n.params.nn();
      if (i < 0 || static_cast<std::size_t>(i) >= d.center->size())
        throw api_exception(api_data_error, "func_islp_eval: variable " + convert_to_str(i) +
                                                " has no centre coordinate");
      const double z = (*d.center)[static_cast<std::size_t>(i)];
      c = {z, range_of(n), interval(z)};
      return;
    }
    case EXPRINFO_SUM: case EXPRINFO_LINEAR: {
      const unsigned j = d.child_index++;
      const double a = coeff(n, j);
      c.center_value += a * r.center_value;
      s[j] = interval(a);
      c.center_enclosure += a * r.center_enclosure;
      return;
    }
    case EXPRINFO_PROD: {
      // Slot j: d times the ranges of the earlier children times the centre
      // enclosures of the later ones.
      const unsigned j = d.child_index++;
      s[j] = c.range;
      for (unsigned i = 0; i < j; ++i) s[i] *= r.center_enclosure;
      c.center_enclosure *= r.center_enclosure;
      c.center_value *= r.center_value;
      c.range *= r.range;
      return;
    }
    case EXPRINFO_MAX: case EXPRINFO_MIN:
      return take_extreme(n, r, n.function_type == EXPRINFO_MAX);
    case EXPRINFO_POW:
      return take_pow(n, r);
    case EXPRINFO_DIV:
      return take_div(n, r);
    case EXPRINFO_ATAN2:
      return take_atan2(n, r);
    case EXPRINFO_IPOW:
      return take_ipow(n, r);
    default:
      return take_unary(n, r);
  }
}

// The difference of two maxima lies between the differences of the child
// that wins at the centre and of the one that wins at the other point, so it
// is a convex combination of the children that can win somewhere: those get
// hull(0, a_j), the others 0. A child that certainly wins alone gets a_j.
void func_islp_eval::take_extreme(expression_node const& n, func_islp_return_type const& r,
                                  bool maximum) {
  auto& d = eval_data;
  auto& c = d.current;
  auto& s = slots(n);
  const unsigned j = d.child_index++;
  const double a = coeff(n, j);
  const double t = a * r.center_value;
  if (maximum ? t > c.center_value : t < c.center_value) {
    c.center_value = t;
    d.winner = j;
  }
  const interval e = a * r.center_enclosure;
  c.center_enclosure = maximum ? imax(c.center_enclosure, e) : imin(c.center_enclosure, e);
  // Until the last child, the slot holds every value the scaled child takes.
  s[j] = hull(a * r.range, e);
  if (d.child_index != n.n_children) return;
  // Best value some candidate certainly reaches: the constant, or a child's
  // worst value.
  double sure = n.params.nd();
  for (auto const& v : s)
    if (!v.is_empty()) sure = maximum ? std::max(sure, v.lo) : std::min(sure, v.hi);
  const auto can_win = [&](interval const& v) {
    return v.is_empty() || (maximum ? v.hi >= sure : v.lo <= sure);
  };
  unsigned candidates = 0;
  for (auto const& v : s) candidates += can_win(v) ? 1 : 0;
  const double dc = n.params.nd();
  const bool constant_can_win = maximum ? dc >= sure : dc <= sure;
  for (unsigned k = 0; k < s.size(); ++k) {
    const double ak = coeff(n, k);
    if (!can_win(s[k]))
      s[k] = interval(0.0);
    else if (candidates == 1 && !constant_can_win)
      s[k] = interval(ak);
    else
      s[k] = hull(interval(0.0), interval(ak));
  }
}

void func_islp_eval::take_unary(expression_node const& n, func_islp_return_type const& r) {
  auto& c = eval_data.current;
  interval& s0 = slots(n)[0];
  interval const& E = r.center_enclosure;
  interval const& R = r.range;
  const double a = coeff(n, 0);
  if (n.function_type == EXPRINFO_RECIPROCAL) {
    // d/y - d/u = -d (y - u) / (u y)
    const double dv = n.params.nd();
    c.center_value = dv / r.center_value;
    c.center_enclosure = dv / E;
    const interval uy = E * R;
    s0 = dv == 0.0 ? interval(0.0) : meets_zero(hull(E, R)) ? whole_line() : (-dv) / uy;
    return;
  }
  if (n.function_type == EXPRINFO_GAUSS) {
    auto const& p = n.params.d();
    const double p0 = p.at(0), p1 = p.at(1);
    const double t = (a * r.center_value - p0) / p1;
    c.center_value = std::exp(t * (-t));
    const interval TE = (a * E - p0) / p1;
    c.center_enclosure = gauss(TE);
    const interval T = hull(TE, (a * R - p0) / p1);
    s0 = p1 == 0.0 ? whole_line() : ((((-2.0) * T) * exp(-sqr(T))) * a) / p1;
    return;
  }
  const double dv = n.params.nd();
  const double u = a * r.center_value + dv;
  const interval U = a * E + dv;
  const interval Y = a * R + dv;
  const interval H = hull(U, Y);
  auto const result = [&](double w, interval const& W, interval const& slot) {
    c.center_value = w;
    c.center_enclosure = W;
    s0 = slot;
  };
  switch (n.function_type) {
    case EXPRINFO_SQUARE:  // y^2 - u^2 = (u + y)(y - u)
      return result(u * u, sqr(U), (U + Y) * a);
    case EXPRINFO_SQRT: {
      const interval den = sqrt(U) + sqrt(Y);
      return result(std::sqrt(u), sqrt(U), (U.lo < 0.0 || !(den.lo > 0.0)) ? whole_line() : a / den);
    }
    case EXPRINFO_ABS:
      return result(std::fabs(u), abs(U),
                    H.is_empty() ? whole_line()
                    : H.lo >= 0.0 ? interval(a)
                    : H.hi <= 0.0 ? interval(-a)
                                  : a * interval(-1.0, 1.0));
    case EXPRINFO_EXP:
      return result(std::exp(u), exp(U), exp(H) * a);
    case EXPRINFO_LOG:
      return result(std::log(u), log(U), H.lo > 0.0 ? a / H : whole_line());
    case EXPRINFO_SIN:
      return result(std::sin(u), sin(U), cos(H) * a);
    case EXPRINFO_COS:
      return result(std::cos(u), cos(U), (-sin(H)) * a);
    default:
      throw api_exception(api_programming_error,
                          "func_islp_eval: unknown function type " + convert_to_str(n.function_type));
  }
}

// (a x)^n; no additive constant.
void func_islp_eval::take_ipow(expression_node const& n, func_islp_return_type const& r) {
  auto& c = eval_data.current;
  interval& s0 = slots(n)[0];
  const double a = coeff(n, 0);
  const int e = n.params.nn();
  const double u = a * r.center_value;
  const interval U = a * r.center_enclosure;
  const interval Y = a * r.range;
  const interval H = hull(U, Y);
  c.center_value = std::pow(u, e);
  c.center_enclosure = power(U, e);
  if (e == 0) {
    c.center_value = 1.0;
    c.center_enclosure = interval(1.0);
    s0 = interval(0.0);
  } else if (e == 1) {
    s0 = interval(a);
  } else if (e == 2) {
    s0 = a * (U + Y);
  } else if (e < 0 && meets_zero(H)) {
    s0 = whole_line();  // a pole inside the box
  } else {
    s0 = (static_cast<double>(e) * power(H, e - 1)) * a;
  }
}

// Two-argument kinds hold their first argument's result in `current` until
// the second arrives; true when r was that first argument.
bool func_islp_eval::kept_first_argument(func_islp_return_type const& r) {
  if (eval_data.child_index++ != 0) return false;
  eval_data.current = r;
  return true;
}

// (a0 x0 + d)^(a1 x1), by the mean-value form over the hull box; a base that
// can reach 0 or below has no bounded slope.
void func_islp_eval::take_pow(expression_node const& n, func_islp_return_type const& r) {
  auto& d = eval_data;
  auto& c = d.current;
  auto& s = slots(n);
  if (kept_first_argument(r)) return;
  const double a0 = coeff(n, 0), a1 = coeff(n, 1), dv = n.params.nd();
  const interval BE = a0 * c.center_enclosure + dv;
  const interval B = hull(BE, a0 * c.range + dv);
  const interval XE = a1 * r.center_enclosure;
  const interval X = hull(XE, a1 * r.range);
  c.center_value = std::pow(a0 * c.center_value + dv, a1 * r.center_value);
  c.center_enclosure = pow(BE, XE);
  if (!(B.lo > 0.0)) {
    s[0] = s[1] = whole_line();
    return;
  }
  s[0] = (X * pow(B, X - 1.0)) * a0;
  s[1] = (log(B) * pow(B, X)) * a1;
}

// d x0 / x1: d x0/x1 - d z0/z1 = (d/z1)(x0 - z0) - (F/z1)(x1 - z1) with F the
// node's range; the denominator factor is 1/z1 for every d.
void func_islp_eval::take_div(expression_node const& n, func_islp_return_type const& r) {
  auto& d = eval_data;
  auto& c = d.current;
  auto& s = slots(n);
  if (kept_first_argument(r)) return;
  const double dv = n.params.nd();
  interval const& E1 = r.center_enclosure;
  const interval F = (dv * c.range) / r.range;
  c.center_value = dv * c.center_value / r.center_value;
  c.center_enclosure = (dv * c.center_enclosure) / E1;
  if (meets_zero(hull(E1, r.range))) {
    s[0] = s[1] = whole_line();
    return;
  }
  s[0] = interval(dv) / E1;
  s[1] = -(F / E1);
}

// atan2(a0 x0, a1 x1) by the mean-value form; across the branch cut (x can
// be 0 or negative while y crosses 0) there is no bounded slope.
void func_islp_eval::take_atan2(expression_node const& n, func_islp_return_type const& r) {
  auto& d = eval_data;
  auto& c = d.current;
  auto& s = slots(n);
  if (kept_first_argument(r)) return;
  const double a0 = coeff(n, 0), a1 = coeff(n, 1);
  const interval YE = a0 * c.center_enclosure;
  const interval Yh = hull(YE, a0 * c.range);
  const interval XE = a1 * r.center_enclosure;
  const interval Xh = hull(XE, a1 * r.range);
  c.center_value = std::atan2(a0 * c.center_value, a1 * r.center_value);
  c.center_enclosure = atan2(YE, XE);
  if (!(Xh.lo > 0.0) && meets_zero(Yh)) {
    s[0] = s[1] = whole_line();
    return;
  }
  const interval D = sqr(Yh) + sqr(Xh);
  s[0] = (a0 * Xh) / D;
  s[1] = ((-a1) * Yh) / D;
}

}  // namespace zeph
