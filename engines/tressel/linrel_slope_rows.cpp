// Rows from slopes, their order and merging, and the copy of linear
// constraints.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

#include "api/exceptions.hpp"
#include "engines/tressel/linrel_slope.hpp"

namespace zeph_im {

using zeph::interval;

namespace {

bool finite(double v) { return std::fabs(v) <= DBL_MAX; }  // false for NaN as well

// Calls f(index, value of a, value of b) for every index stored in a or b,
// in increasing order, with 0 for a missing entry; stops when f returns true.
template <class F>
void walk_dense(linalg::sparse_vector<double> const& a, linalg::sparse_vector<double> const& b, F f) {
  auto const& ia = a.indices();
  auto const& ib = b.indices();
  auto const& va = a.values();
  auto const& vb = b.values();
  std::size_t ka = 0, kb = 0;
  while (ka < ia.size() || kb < ib.size()) {
    const int i = kb >= ib.size() || (ka < ia.size() && ia[ka] < ib[kb]) ? ia[ka] : ib[kb];
    const double x = ka < ia.size() && ia[ka] == i ? va[ka++] : 0.0;
    const double y = kb < ib.size() && ib[kb] == i ? vb[kb++] : 0.0;
    if (f(x, y)) return;
  }
}

// Both row bounds as one interval; empty when they do not overlap.
interval intersection(interval const& a, interval const& b) {
  if (a.lo != a.lo || b.lo != b.lo) return interval::empty();
  return interval(std::max(a.lo, b.lo), std::min(a.hi, b.hi));
}

}  // namespace

bool same_coefficients(linalg::sparse_vector<double> const& a, linalg::sparse_vector<double> const& b) {
  bool same = true;
  walk_dense(a, b, [&](double x, double y) { return !(same = x == y); });
  return same;
}

bool linear_relax_slope::sort_constraints::operator()(relaxation_row const& a,
                                                      relaxation_row const& b) const {
  bool before = false;
  walk_dense(a.first, b.first, [&](double x, double y) {
    if (x == y) return false;
    before = x < y;
    return true;
  });
  return before;
}

// The term S (x - c) over x in X lies below its upper envelope, which is
// convex and piecewise linear, and above its concave lower envelope. The
// upper line a x + p takes a as the secant slope (any double will do) and p
// as the largest gap at the two ends, formed with outward rounding; the lower
// line likewise. A fixed variable adds its constant term only, and one with
// a zero slope none, so that an unbounded variable the function does not
// use leaves its lines in place.
std::optional<slope_lines> linear_relax_slope::lines(interval const& F, std::vector<interval> const& slopes,
                                                     std::vector<unsigned> const& variables,
                                                     std::vector<double> const& center) const {
  zeph::model const& src = *source_model;
  const unsigned m = src.number_of_variables();
  if (m == 0 || !finite(F.lo) || !finite(F.hi) || slopes.size() < m || center.size() < m) return std::nullopt;
  slope_lines l;
  // The lines' coefficients are appended in the variables' order: room for
  // all at once, not a reallocation at every doubling.
  l.upper.reserve(variables.size());
  l.lower.reserve(variables.size());
  interval above = interval(F.hi), below = interval(F.lo);
  bool contributed = false;
  for (unsigned i : variables) {
    interval const& S = slopes.at(i);
    // A zero slope: the function does not change with this variable over
    // the box, whatever its range (unbounded too), so it adds no term.
    if (S.lo == 0.0 && S.hi == 0.0) continue;
    interval const& X = ranges->at(src.var(i)->node_num);
    const double c = center[i];
    if (!finite(X.lo) || !finite(X.hi) || !finite(S.lo) || !finite(S.hi) || !finite(c)) return std::nullopt;
    const interval gl = S * (interval(X.lo) - interval(c));
    const interval gu = S * (interval(X.hi) - interval(c));
    double a = 0.0, b = 0.0;
    if (X.lo != X.hi) {
      if (S.lo == S.hi) {
        a = b = S.lo;
      } else {
        a = (gu.hi - gl.hi) / (X.hi - X.lo);
        b = (gu.lo - gl.lo) / (X.hi - X.lo);
      }
      contributed = true;
    }
    const double p = std::max((interval(gl.hi) - a * interval(X.lo)).hi,
                              (interval(gu.hi) - a * interval(X.hi)).hi);
    const double q = std::min((interval(gl.lo) - b * interval(X.lo)).lo,
                              (interval(gu.lo) - b * interval(X.hi)).lo);
    if (!finite(a) || !finite(b) || !finite(p) || !finite(q)) return std::nullopt;
    if (a != 0.0) l.upper[static_cast<int>(i)] = a;
    if (b != 0.0) l.lower[static_cast<int>(i)] = b;
    above += interval(p);
    below += interval(q);
  }
  if (!contributed || !finite(above.hi) || !finite(below.lo)) return std::nullopt;
  l.upper_constant = above.hi;
  l.lower_constant = below.lo;
  return l;
}

// The function's range [lo, hi] and its lines give upper.x >= lo -
// upper_constant (row A) and lower.x <= hi - lower_constant (row B).
void linear_relax_slope::add_rows(walker const& node, slope_lines const& l, std::vector<relaxation_row>& rows) const {
  interval const& bounds = ranges->at(node->node_num);
  if (!finite(bounds.lo) || !finite(bounds.hi)) return;
  interval const accA = interval(bounds.lo) - interval(l.upper_constant);
  interval const accB = interval(bounds.hi) - interval(l.lower_constant);
  if (accA.is_empty() || accB.is_empty()) return;
  const double inf = std::numeric_limits<double>::infinity();
  if (same_coefficients(l.upper, l.lower)) {
    // Empty when the lower bound exceeds the upper: then no point of the box
    // meets the function's bounds.
    rows.emplace_back(l.upper, interval(accA.lo, accB.hi));
    return;
  }
  rows.emplace_back(l.upper, interval(accA.lo, inf));
  rows.emplace_back(l.lower, interval(-inf, accB.hi));
}

void linear_relax_slope::compute_constraint(walker const& node, interval const& F,
                                            std::vector<interval> const& slopes,
                                            std::vector<double> const& center,
                                            std::vector<relaxation_row>& rows) {
  std::vector<unsigned> all(std::min<std::size_t>(slopes.size(), source_model->number_of_variables()));
  for (unsigned i = 0; i < all.size(); ++i) all[i] = i;
  compute_constraint(node, F, slopes, all, center, rows);
}

void linear_relax_slope::compute_constraint(walker const& node, interval const& F,
                                            std::vector<interval> const& slopes,
                                            std::vector<unsigned> const& variables,
                                            std::vector<double> const& center,
                                            std::vector<relaxation_row>& rows) {
  if (std::optional<slope_lines> const l = lines(F, slopes, variables, center)) add_rows(node, *l, rows);
}

bool linear_relax_slope::simplify_constraints(std::vector<relaxation_row>& rows) {
  std::sort(rows.begin(), rows.end(), sort_constraints{});
  std::size_t i = 1;
  while (i < rows.size()) {
    if (!same_coefficients(rows[i - 1].first, rows[i].first)) {
      ++i;
      continue;
    }
    rows[i - 1].second = intersection(rows[i - 1].second, rows[i].second);
    if (rows[i - 1].second.is_empty()) return true;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return false;
}

void linear_relax_slope::copy_linear_constraints(std::vector<relaxation_row>& rows) {
  zeph::model const& src = *source_model;
  for (walker const& c : src.constraints()) {
    if (!c->is(zeph::ex_linear_constraint)) continue;
    interval const& range = ranges->at(c->node_num);
    if (c->function_type == zeph::EXPRINFO_VARIABLE) {
      if (target_model == nullptr) continue;  // bounds, not a row
      walker t = target_variable(static_cast<unsigned>(c->params.nn()));
      const bool unbounded = t->bounds.lo < -DBL_MAX && t->bounds.hi > DBL_MAX;
      t->bounds = intersection(t->bounds, range);
      if (unbounded) register_constraint(t, t->bounds);
      continue;
    }
    if (c->function_type != zeph::EXPRINFO_SUM)
      throw zeph::nyi_exception("linear_relax_slope: Use get_linear_coeffs");
    linalg::sparse_vector<double> coeffs;
    bool usable = true;
    auto const& children = c->child_nodes();
    coeffs.reserve(children.size());
    for (std::size_t j = 0; j < children.size(); ++j) {
      if (children[j]->function_type != zeph::EXPRINFO_VARIABLE)
        throw zeph::nyi_exception("linear_relax_slope: Use get_linear_coeffs");
      const double a = j < c->coeffs.size() ? c->coeffs[j] : 1.0;
      usable = usable && finite(a);
      coeffs[children[j]->params.nn()] = a;
    }
    // The sum's own constant moves to the bounds; a row that is not finite
    // is left out (leaving out a row never cuts off a point).
    const interval shifted = range - interval(c->params.nd());
    if (usable && !shifted.is_empty()) rows.emplace_back(coeffs, shifted);
  }
}

}  // namespace zeph_im
