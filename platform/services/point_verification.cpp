#include "platform/services/point_verification.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/per_model_store.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/variable_indicator.hpp"
#include "platform/core/midpoint_inverse.hpp"
#include "platform/core/same_bounds.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/kept_double_evaluator.hpp"
#include "platform/services/epigraph_value.hpp"
#include "platform/services/interval_gradients.hpp"
#include "platform/services/pinned_rows.hpp"

namespace zeph {

namespace {

using box_type = std::vector<interval>;

// The problem's constraints, and their pinned pairs once first asked for.
// Finding the pairs sorts the terms of every inequality: they are found once
// for a model and kept while its graph and its constraints' bounds stay as
// they were, not once for each point proved (ex14_1_8 proves the centre of
// nearly every box: the pairs were a fiftieth of its search).
class problem_rows {
 public:
  explicit problem_rows(model const& m) : constraints(problem_constraints(m)), bounds_(bounds_of(constraints)) {}
  // Whether the constraints' bounds are still those the pairs are found for.
  bool current() const {
    for (std::size_t i = 0; i < constraints.size(); ++i)
      if (!same_bounds(constraints[i]->bounds, bounds_[i])) return false;
    return true;
  }
  // Kept by one thread (kept_problem_rows), so found on first use.
  std::vector<pinned_row> const& pinned() const {
    if (!pinned_) pinned_ = pinned_rows(constraints);
    return *pinned_;
  }

  std::vector<model::walker> const constraints;

 private:
  static std::vector<interval> bounds_of(std::vector<model::walker> const& rows) {
    std::vector<interval> b;
    b.reserve(rows.size());
    for (model::walker const& c : rows) b.push_back(c->bounds);
    return b;
  }
  std::vector<interval> bounds_;
  mutable std::optional<std::vector<pinned_row>> pinned_;
};

// The rows of m this thread keeps, shared with the caller: a proof holds its
// own share, which a later model's entry cannot take from it.
std::shared_ptr<problem_rows const> kept_problem_rows(model const& m) {
  struct entry {
    explicit entry(model const& m) : rows(std::make_shared<problem_rows const>(m)) {}
    std::shared_ptr<problem_rows const> rows;
  };
  thread_local per_model_store<entry> store;
  entry& e = store.of(m);
  if (!e.rows->current()) e.rows = std::make_shared<problem_rows const>(m);
  return e.rows;
}

// The Krawczyk test works on the equalities' dense Jacobian (pivot choice,
// midpoint inverse: cubic in the equalities). Past these sizes the proof
// would outlast any time limit and memory budget, so larger systems get no
// proof and their points stay uncertified.
constexpr std::size_t largest_dense_system = 300;
constexpr std::size_t largest_dense_jacobian = 1'000'000;

bool dense_system_fits(std::size_t equalities, std::size_t variables) {
  return equalities <= largest_dense_system && equalities * variables <= largest_dense_jacobian;
}

// Variable numbers of the original variables, in index order.
std::vector<unsigned> original_variables(model const& m) {
  std::vector<unsigned> v;
  v.reserve(m.number_of_variables());
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(ex_original)) v.push_back(j);
  return v;
}

// The enclosure of root over box, raising seen to how far the box reaches
// beyond where the walked functions are smooth.
interval reach_of(model const& m, model::walker const& root, box_type const& box, node_value::reach& seen) {
  variable_indicator const vi = all_variables(m);
  return recursive_short_cut_walk(root, interval_eval(box, nullptr, m, &vi).report_reach(seen));
}

// The enclosure of root over box for proving a point feasible: empty when
// some point of the box gives a function below root no value, since such a
// point satisfies nothing and the enclosure of the rest must not vouch for it.
interval defined_enclosure(model const& m, model::walker const& root, box_type const& box) {
  node_value::reach seen = node_value::reach::smooth;
  interval const v = reach_of(m, root, box, seen);
  return seen == node_value::reach::undefined ? interval::empty() : v;
}

bool inside(interval const& r, interval const& bounds) {
  // Written so that a NaN fails.
  return bounds.inf() <= r.inf() && r.sup() <= bounds.sup();
}

bool is_equality(model::walker const& c) { return c->bounds.inf() == c->bounds.sup(); }

bool among(std::vector<model::walker> const& rows, model::walker const& c) {
  return std::find(rows.begin(), rows.end(), c) != rows.end();
}

// The rows the Krawczyk test solves, each for its value (an equality's
// right-hand side, a pinned row's value), and the partners of the pinned
// ones: inequalities that hold wherever their row takes its value.
struct row_system {
  std::vector<model::walker> rows;
  std::vector<double> values;
  std::vector<model::walker> partners;

  void add(model::walker const& row, double value) {
    rows.push_back(row);
    values.push_back(value);
  }
  // The rows that hold at the zero the test proves, whatever their
  // enclosures over its box.
  std::vector<model::walker> held() const {
    std::vector<model::walker> h = rows;
    h.insert(h.end(), partners.begin(), partners.end());
    return h;
  }
};

// The objective's upper bound over box, minimization sense; +inf when it is
// not finite.
double objective_upper(model const& m, box_type const& box) {
  if (m.objective_factor() == 0 || m.objective().empty()) return 0.0;
  interval const v = defined_enclosure(m, m.objective(), box) * interval(static_cast<double>(m.objective_factor()));
  return std::isfinite(v.sup()) ? v.sup() : std::nan("");
}

// True when the objective (minimization sense) is certainly at least below
// at the point of point_box: any box around it proves no value under below,
// since the value proved is an upper bound over a box holding the point.
bool cannot_go_below(model const& m, box_type const& point_box, double below) {
  if (!(below < INFINITY) || m.objective_factor() == 0 || m.objective().empty()) return false;
  interval const v = defined_enclosure(m, m.objective(), point_box) * interval(static_cast<double>(m.objective_factor()));
  return v.inf() >= below;
}

// Every constraint but those in held has its enclosure over box inside
// its bounds (an equality only when it is exact there).
bool others_hold(model const& m, std::vector<model::walker> const& constraints,
                 std::vector<model::walker> const& held, box_type const& box) {
  for (model::walker const& c : constraints)
    if (!among(held, c) && !inside(defined_enclosure(m, c, box), c->bounds)) return false;
  return true;
}

// True when no equality among constraints has a variable of the objective.
bool apart_from_equalities(model const& m, std::vector<model::walker> const& constraints) {
  if (m.objective().empty()) return true;
  variable_indicator const& in_objective = m.objective()->var_indicator;
  for (model::walker const& c : constraints)
    if (is_equality(c))
      for (unsigned v : c->var_indicator.variables())
        if (in_objective.test(static_cast<int>(v))) return false;
  return true;
}

// True when some inequality outside held certainly fails at the point of
// point_box: its enclosure there lies outside its bounds, so no box holding
// the point can satisfy it and the proof is not worth its cost.
bool inequality_broken(model const& m, std::vector<model::walker> const& constraints,
                       std::vector<model::walker> const& held, box_type const& point_box) {
  for (model::walker const& c : constraints) {
    if (is_equality(c) || among(held, c)) continue;
    interval const v = enclosure_of(m, c, point_box);
    if (v.sup() < c->bounds.inf() || v.inf() > c->bounds.sup()) return true;
  }
  return false;
}

// k columns (positions into originals) on which the equalities' Jacobian at
// x is best conditioned, by complete pivoting; empty when it is singular.
std::vector<std::size_t> pivot_columns(std::vector<std::vector<double>> a) {
  std::size_t const k = a.size();
  std::size_t const n = k == 0 ? 0 : a[0].size();
  std::vector<bool> row_used(k, false), col_used(n, false);
  std::vector<std::size_t> chosen;
  for (std::size_t step = 0; step < k; ++step) {
    double best = 0.0;
    std::size_t bi = 0, bj = 0;
    for (std::size_t i = 0; i < k; ++i)
      for (std::size_t j = 0; i < k && !row_used[i] && j < n; ++j)
        if (!col_used[j] && std::fabs(a[i][j]) > best) best = std::fabs(a[i][j]), bi = i, bj = j;
    if (!(best > 1e-12)) return {};
    row_used[bi] = col_used[bj] = true;
    chosen.push_back(bj);
    for (std::size_t i = 0; i < k; ++i) {
      if (row_used[i]) continue;
      double const f = a[i][bj] / a[bi][bj];
      for (std::size_t j = 0; j < n; ++j) a[i][j] -= f * a[bi][j];
    }
  }
  return chosen;
}

// The solved rows' values at point_box less the values they are solved
// for; none when one is not finite.
std::optional<box_type> residuals_at(model const& m, row_system const& eqs, box_type const& point_box) {
  box_type residual(eqs.rows.size());
  for (std::size_t i = 0; i < residual.size(); ++i) {
    residual[i] = defined_enclosure(m, eqs.rows[i], point_box) - interval(eqs.values[i]);
    if (!std::isfinite(residual[i].inf()) || !std::isfinite(residual[i].sup())) return std::nullopt;
  }
  return residual;
}

// Krawczyk's test on box for the equalities in the variables cols, with
// their residuals at point_box (residuals_at): true when K(box) lies in the
// interior of box, which proves a zero inside.
bool krawczyk_proves_zero(model const& m, std::vector<model::walker> const& eqs, std::vector<unsigned> const& cols,
                          box_type const& point_box, box_type const& residual, box_type const& box,
                          interval_gradients& gradients) {
  std::size_t const k = eqs.size();
  std::vector<std::vector<interval>> jac(k, std::vector<interval>(k));
  for (std::size_t i = 0; i < k; ++i) {
    // The test's mean-value argument needs every equality continuously
    // differentiable on the whole box: no domain edge, pole or cut inside.
    node_value::reach seen = node_value::reach::smooth;
    reach_of(m, eqs[i], box, seen);
    if (seen != node_value::reach::smooth) return false;
    box_type const g = gradients.of(eqs[i], box);
    for (std::size_t j = 0; j < k; ++j) {
      jac[i][j] = g[cols[j]];
      if (!std::isfinite(jac[i][j].inf()) || !std::isfinite(jac[i][j].sup())) return false;
    }
  }
  std::vector<std::vector<double>> const c = midpoint_inverse(jac);
  for (std::size_t i = 0; i < k; ++i) {
    interval const centre = point_box[cols[i]];
    interval kr = centre;
    for (std::size_t j = 0; j < k; ++j) {
      kr -= interval(c[i][j]) * residual[j];
      interval cj(0.0);  // (C J)_ij
      for (std::size_t l = 0; l < k; ++l) cj += interval(c[i][l]) * jac[l][j];
      interval const entry = interval(i == j ? 1.0 : 0.0) - cj;
      kr += entry * (box[cols[j]] - point_box[cols[j]]);
    }
    if (!(box[cols[i]].inf() < kr.inf() && kr.sup() < box[cols[i]].sup())) return false;
  }
  return true;
}

// What a proof establishes: the point (by variable number), the
// objective's upper bound and the distance within which the equalities hold.
struct proof {
  std::vector<double> all;
  double value = 0.0;
  double within = 0.0;
};

// The objective's upper bound over box as a proof centred at centre; none
// when it is not finite.
std::optional<proof> bounded_by_objective(model const& m, box_type const& centre, box_type const& box, double within) {
  double const upper = objective_upper(m, box);
  if (std::isnan(upper)) return std::nullopt;
  std::vector<double> all(centre.size());
  for (std::size_t j = 0; j < all.size(); ++j) all[j] = centre[j].mid();
  return proof{std::move(all), upper, within};
}

// The solved rows' Jacobian at the centre of point_box in the given
// variables, one row per solved row; empty when they cannot be evaluated.
// eval evaluates the rows of eqs, in that order.
std::vector<std::vector<double>> jacobian_at(model const& m, row_system const& eqs, double_evaluator& eval,
                                             std::vector<unsigned> const& vars, box_type const& point_box,
                                             std::vector<double>* residual = nullptr) {
  std::vector<double> xall(m.number_of_variables());
  for (unsigned j = 0; j < xall.size(); ++j) xall[j] = point_box[j].mid();
  if (!eval.evaluate(xall)) return {};
  std::vector<std::vector<double>> jacobian(eqs.rows.size());
  std::vector<double> g;
  for (std::size_t i = 0; i < jacobian.size(); ++i) {
    g.assign(m.number_of_variables(), 0.0);
    eval.add_gradient(i, 1.0, g);
    for (unsigned v : vars) jacobian[i].push_back(g[v]);
    if (residual) residual->push_back(eval.value(i) - eqs.values[i]);
  }
  return jacobian;
}

// A few Newton steps in double on the equalities in the variables cols,
// from the centre of point_box: the point a local optimizer or a box
// centre gives is only near the solution set, and the Krawczyk box must be
// centred closer to it than its radius. The steps stop at a variable bound.
void newton_towards_zero(model const& m, row_system const& eqs, double_evaluator& eval,
                         std::vector<unsigned> const& cols, box_type& point_box) {
  for (int step = 0; step < 4; ++step) {
    std::vector<double> r;
    std::vector<std::vector<double>> const j = jacobian_at(m, eqs, eval, cols, point_box, &r);
    if (j.empty()) return;
    std::vector<std::vector<interval>> jm(j.size());
    double size = 0.0;
    for (std::size_t i = 0; i < j.size(); ++i) {
      for (double v : j[i]) jm[i].push_back(interval(v));
      size = std::fmax(size, std::fabs(r[i]));
    }
    if (size == 0.0) return;
    std::vector<std::vector<double>> const c = midpoint_inverse(jm);
    box_type next = point_box;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      double dx = 0.0;
      for (std::size_t k = 0; k < r.size(); ++k) dx -= c[i][k] * r[k];
      double const x = point_box[cols[i]].mid() + dx;
      if (!std::isfinite(x) || !m.var(cols[i])->bounds.contains(x)) return;
      next[cols[i]] = interval(x, x);
    }
    point_box = next;
  }
}

// eqs: the rows the Krawczyk test solves. broken receives the equalities
// outside eqs that fail on the test's box (they held at the point but
// depend on the variables solved for).
std::optional<proof> verify_with_equalities(model const& m, std::vector<model::walker> const& constraints,
                                            row_system const& eqs, std::vector<unsigned> const& originals,
                                            box_type point_box, double below, std::vector<model::walker>& broken) {
  std::size_t const k = eqs.rows.size();
  if (k > originals.size() || !dense_system_fits(k, originals.size())) return std::nullopt;
  // Kept: setting up a double evaluation walks the rows' graph.
  kept_double_evaluator kept(m, eqs.rows);
  double_evaluator& eval = *kept;
  std::vector<std::vector<double>> const jacobian = jacobian_at(m, eqs, eval, originals, point_box);
  if (jacobian.empty()) return std::nullopt;
  // A variable at one of its bounds leaves no room for a box around it:
  // the equalities are solved for the others when they can be.
  std::vector<std::vector<double>> inner = jacobian;
  for (std::size_t k = 0; k < originals.size(); ++k) {
    interval const& b = m.var(originals[k])->bounds;
    double const x = point_box[originals[k]].mid();
    double const room = 1e-4 * std::fmax(1.0, std::fabs(x));
    if (x - b.inf() <= room || b.sup() - x <= room)
      for (std::vector<double>& row : inner) row[k] = 0.0;
  }
  std::vector<std::size_t> pivots = pivot_columns(inner);
  if (pivots.size() != k) pivots = pivot_columns(jacobian);
  if (pivots.size() != k) return std::nullopt;
  std::vector<unsigned> cols;
  for (std::size_t p : pivots) cols.push_back(originals[p]);
  newton_towards_zero(m, eqs, eval, cols, point_box);
  std::vector<model::walker> const held = eqs.held();
  if (cannot_go_below(m, point_box, below) || inequality_broken(m, constraints, held, point_box)) return std::nullopt;
  // A box too small cannot hold the zero's distance from x; one too large
  // loses the test to overestimation. A few sizes between are tried. The
  // residuals depend on the point only: computed when the first box fits.
  bool first_fit = true;
  std::optional<box_type> residual;
  for (double const radius : {1e-10, 1e-8, 1e-6, 1e-4}) {
    box_type box = point_box;
    bool fits = true;
    double within = 0.0;
    for (unsigned v : cols) {
      double const x = point_box[v].mid();
      double const r = radius * std::fmax(1.0, std::fabs(x));
      box[v] = interval(x - r, x + r);
      within = std::fmax(within, box[v].sup() - x);
      within = std::fmax(within, x - box[v].inf());
      fits = fits && inside(box[v], m.var(v)->bounds);
    }
    if (!fits) continue;
    if (std::exchange(first_fit, false)) residual = residuals_at(m, eqs, point_box);
    if (!residual || !krawczyk_proves_zero(m, eqs.rows, cols, point_box, *residual, box, kept_gradients(m))) continue;
    if (!others_hold(m, constraints, held, box)) {
      for (model::walker const& c : constraints)
        if (is_equality(c) && !among(eqs.rows, c) && !inside(defined_enclosure(m, c, box), c->bounds))
          broken.push_back(c);
      return std::nullopt;
    }
    return bounded_by_objective(m, point_box, box, within);
  }
  return std::nullopt;
}

// The equalities' gradients at the point all (by variable number), one row
// each; none when there are none, they cannot be evaluated there, or they
// are too many to eliminate on.
std::vector<std::vector<double>> equality_gradients(model const& m, std::vector<double> const& all) {
  std::vector<model::walker> eqs;
  for (model::walker const& c : problem_constraints(m))
    if (is_equality(c)) eqs.push_back(c);
  if (eqs.empty() || !dense_system_fits(eqs.size(), all.size())) return {};
  kept_double_evaluator kept(m, eqs);
  double_evaluator& eval = *kept;
  if (!eval.evaluate(all)) return {};
  std::vector<std::vector<double>> j(eqs.size(), std::vector<double>(all.size(), 0.0));
  for (std::size_t i = 0; i < eqs.size(); ++i) eval.add_gradient(i, 1.0, j[i]);
  return j;
}

// The y with (A A^T) y = b, by elimination with partial pivoting, for the
// rows of A (by variable number); none when they are nearly dependent.
std::optional<std::vector<double>> gram_solve(std::vector<std::vector<double>> const& rows, std::vector<double> const& b) {
  std::size_t const k = rows.size();
  std::vector<std::vector<double>> a(k, std::vector<double>(k + 1, 0.0));
  for (std::size_t r = 0; r < k; ++r) {
    for (std::size_t c = 0; c < k; ++c)
      for (std::size_t v = 0; v < rows[r].size(); ++v) a[r][c] += rows[r][v] * rows[c][v];
    a[r][k] = b[r];
  }
  for (std::size_t c = 0; c < k; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < k; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (!(std::fabs(a[p][c]) > 1e-14)) return std::nullopt;
    std::swap(a[p], a[c]);
    for (std::size_t r = 0; r < k; ++r) {
      if (r == c) continue;
      double const f = a[r][c] / a[c][c];
      for (std::size_t q = c; q <= k; ++q) a[r][q] -= f * a[c][q];
    }
  }
  std::vector<double> y(k);
  for (std::size_t r = 0; r < k; ++r) y[r] = a[r][k] / a[r][r];
  return y;
}

// Removes from d (by variable number) its part across the equalities at
// the point all, so that a move along d keeps them to first order; d stays
// as it is when their Jacobian is singular or too large to eliminate on.
void project_on_equalities(model const& m, std::vector<double> const& all, std::vector<double>& d) {
  std::vector<std::vector<double>> const j = equality_gradients(m, all);
  std::vector<double> jd(j.size(), 0.0);
  for (std::size_t r = 0; r < j.size(); ++r)
    for (std::size_t v = 0; v < d.size(); ++v) jd[r] += j[r][v] * d[v];
  std::optional<std::vector<double>> const y = gram_solve(j, jd);
  if (!y) return;
  for (std::size_t r = 0; r < j.size(); ++r)
    for (std::size_t v = 0; v < d.size(); ++v) d[v] -= (*y)[r] * j[r][v];
}

// The shortest d (by variable number) that moves each of the rows inward
// (unit gradients, pointing inside) at unit rate and keeps the equalities
// at all to first order; none when these rows are dependent, too many, or
// ask for a move far longer than they are many (nearly dependent rows).
std::optional<std::vector<double>> into_every_row(
    model const& m, std::vector<double> const& all, std::vector<std::vector<std::pair<unsigned, double>>> const& unit) {
  std::size_t const inward = unit.size();
  if (!dense_system_fits(inward, all.size())) return std::nullopt;
  std::vector<std::vector<double>> rows(inward, std::vector<double>(all.size(), 0.0));
  for (std::size_t r = 0; r < inward; ++r)
    for (auto const& [v, gv] : unit[r]) rows[r][v] = gv;
  for (std::vector<double>& e : equality_gradients(m, all)) rows.push_back(std::move(e));
  if (!dense_system_fits(rows.size(), all.size())) return std::nullopt;
  std::vector<double> rates(rows.size(), 0.0);
  std::fill(rates.begin(), rates.begin() + static_cast<std::ptrdiff_t>(inward), 1.0);
  std::optional<std::vector<double>> const y = gram_solve(rows, rates);
  if (!y) return std::nullopt;
  std::vector<double> d(all.size(), 0.0);
  double size = 0.0;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t v = 0; v < d.size(); ++v) d[v] += (*y)[r] * rows[r][v];
  for (double v : d) size = std::fmax(size, std::fabs(v));
  if (!(size <= 1e3 * static_cast<double>(inward))) return std::nullopt;
  return d;
}

// Directions from x into the inequalities that are active or violated at x
// (by original index), the more promising first; none when no row is, or
// when a move of length longest along them cannot mend, to first order, a
// row x fails (a box centre far outside a row, not a local optimum on it).
// A row is active when its value lies within a millionth of a bound, or when
// a move of length reach may cross the bound to first order: a row of large
// terms (ex5_4_2's x2*x4 - x2*x7 - 1250*x4 + 1250*x5 <= 0, whose gradient is
// some 1,600 long) can sit 2e-4 below its bound at a local optimum, a
// hundred-millionth of its terms, and the shortest move into its neighbours
// crosses it.
std::vector<std::vector<double>> inward_directions(model const& m, std::vector<double> const& x, double longest,
                                                   double reach) {
  std::vector<unsigned> const originals = original_variables(m);
  std::vector<double> all(m.number_of_variables());
  for (unsigned j = 0; j < all.size(); ++j) all[j] = m.var(j)->bounds.mid();
  for (std::size_t k = 0; k < originals.size(); ++k) all[originals[k]] = x[k];
  std::vector<model::walker> ineqs;
  for (model::walker const& c : problem_constraints(m))
    if (!is_equality(c)) ineqs.push_back(c);
  if (ineqs.empty()) return {};
  kept_double_evaluator kept(m, ineqs);
  double_evaluator& eval = *kept;
  if (!eval.evaluate(all)) return {};
  std::vector<double> d(m.number_of_variables(), 0.0);
  // One gradient buffer for all rows, cleared where each row reaches: a
  // fresh one per active row would cost rows times variables.
  std::vector<double> g(m.number_of_variables(), 0.0);
  // A failed row: by how much, toward which side it must move, and its
  // gradient where it reaches.
  struct failed_row {
    double excess;
    double side;
    std::vector<std::pair<unsigned, double>> gradient;
  };
  std::vector<failed_row> failed;
  // The active rows' unit gradients, pointing inside, where they reach.
  std::vector<std::vector<std::pair<unsigned, double>>> inward;
  bool any = false;
  for (std::size_t i = 0; i < ineqs.size(); ++i) {
    double const v = eval.value(i);
    interval const& b = ineqs[i]->bounds;
    double const near = 1e-6 * (1.0 + std::fabs(v));
    double side = v >= b.sup() - near ? -1.0 : v <= b.inf() + near ? 1.0 : 0.0;
    if (side == 0.0 && std::isinf(b.sup()) && std::isinf(b.inf())) continue;
    eval.add_gradient(i, 1.0, g);
    std::vector<unsigned> const reached = ineqs[i]->var_indicator.variables();
    double norm = 0.0;
    for (unsigned v : reached) norm += g[v] * g[v];
    norm = std::sqrt(norm);
    if (side == 0.0) side = b.sup() - v <= reach * norm ? -1.0 : v - b.inf() <= reach * norm ? 1.0 : 0.0;
    if (side == 0.0) {
      for (unsigned v : reached) g[v] = 0.0;
      continue;
    }
    double const excess = side < 0.0 ? v - b.sup() : b.inf() - v;
    if (excess > 0.0) {
      failed.push_back({excess, side, {}});
      for (unsigned v : reached) failed.back().gradient.emplace_back(v, g[v]);
    }
    if (norm > 0.0 && std::isfinite(norm)) {
      inward.emplace_back();
      for (unsigned v : reached) {
        inward.back().emplace_back(v, side * g[v] / norm);
        d[v] += side * g[v] / norm;
      }
      any = true;
    }
    for (unsigned v : reached) g[v] = 0.0;
  }
  if (!any) return {};
  // Where several rows are active, first into every one of them at once (at
  // a vertex the sum of their gradients may point out of one); then their
  // sum, kept on the equalities.
  std::vector<std::vector<double>> candidates;
  if (inward.size() > 1)
    if (std::optional<std::vector<double>> e = into_every_row(m, all, inward)) candidates.push_back(std::move(*e));
  project_on_equalities(m, all, d);
  candidates.push_back(std::move(d));
  std::vector<std::vector<double>> out;
  for (std::vector<double> const& c : candidates) {
    bool mends = true;
    for (failed_row const& r : failed) {
      double slope = 0.0;
      for (auto const& [v, gv] : r.gradient) slope += gv * c[v];
      mends = mends && r.side * slope * longest >= r.excess;
    }
    if (!mends) continue;
    out.emplace_back();
    for (unsigned v : originals) out.back().push_back(c[v]);
  }
  return out;
}

}  // namespace

std::vector<model::walker> problem_constraints(model const& m) {
  std::vector<model::walker> out;
  out.reserve(m.constraints().size());
  for (model::walker const& c : m.constraints())
    if (!c->is(ex_kj_derivative) && !c->is(ex_kj_other)) out.push_back(c);
  return out;
}

interval enclosure_of(model const& m, model::walker const& root, std::vector<interval> const& box) {
  variable_indicator const vi = all_variables(m);
  return recursive_short_cut_walk(root, interval_eval(box, nullptr, m, &vi));
}

bool box_certainly_feasible(model const& m, std::vector<interval> const& box) {
  return others_hold(m, problem_constraints(m), {}, box);
}

// x (by original index) as a point in every original variable, the others
// over their bounds; none when x is not finite or lies outside the bounds.
static std::optional<box_type> point_box_of(model const& m, std::vector<unsigned> const& originals,
                                            std::vector<double> const& x) {
  if (x.size() != originals.size()) return std::nullopt;
  box_type point_box(m.number_of_variables());
  for (unsigned j = 0; j < m.number_of_variables(); ++j) point_box[j] = m.var(j)->bounds;
  for (std::size_t k = 0; k < originals.size(); ++k) {
    if (!std::isfinite(x[k]) || !m.var(originals[k])->bounds.contains(x[k])) return std::nullopt;
    point_box[originals[k]] = interval(x[k], x[k]);
  }
  return point_box;
}

// x itself, or a point the equalities' Newton steps reach from it.
static std::optional<certified_point> verify_point(model const& m, problem_rows const& rows, std::vector<double> const& x,
                                                   double below) {
  std::vector<unsigned> const originals = original_variables(m);
  std::optional<box_type> const at = point_box_of(m, originals, x);
  if (!at) return std::nullopt;
  box_type const& point_box = *at;
  std::vector<model::walker> const& constraints = rows.constraints;
  // The Newton steps move only variables of equalities: when none of them
  // enters the objective, its value stays, and a point that cannot go below
  // is given up before them.
  if (apart_from_equalities(m, constraints) && cannot_go_below(m, point_box, below)) return std::nullopt;
  // An equality whose enclosure at the point is exact needs no proof; nor
  // does a pinned pair both of whose rows hold there.
  auto holds = [&](model::walker const& c) { return inside(defined_enclosure(m, c, point_box), c->bounds); };
  row_system unproved;
  for (model::walker const& c : constraints)
    if (is_equality(c) && !holds(c)) unproved.add(c, c->bounds.inf());
  for (pinned_row const& p : rows.pinned())
    if (!holds(p.row) || !holds(p.partner)) {
      unproved.add(p.row, p.value);
      unproved.partners.push_back(p.partner);
    }
  std::optional<proof> found;
  // An equality that held at the point but breaks on the test's box joins
  // the rows solved for; a few rounds suffice.
  for (int round = 0; round < 4 && !unproved.rows.empty() && !found; ++round) {
    std::vector<model::walker> broken;
    found = verify_with_equalities(m, constraints, unproved, originals, point_box, below, broken);
    if (broken.empty()) break;
    for (model::walker const& c : broken) unproved.add(c, c->bounds.inf());
  }
  if (!found && unproved.rows.empty() && !cannot_go_below(m, point_box, below) &&
      others_hold(m, constraints, {}, point_box))
    found = bounded_by_objective(m, point_box, point_box, 0.0);
  if (!found) return std::nullopt;
  certified_point c;
  for (unsigned j : originals) c.x.push_back(found->all[j]);
  c.value = found->value;
  c.within = found->within;
  return c;
}

// x with every value that lies within a small distance of one of its
// bounds moved onto it: a local optimizer leaves complementary products
// such as x4 * x8 = 0 near zero in both factors, where they only hold
// exactly on the bound.
std::vector<double> snapped_to_bounds(model const& m, std::vector<double> x) {
  std::vector<unsigned> const originals = original_variables(m);
  for (std::size_t k = 0; k < x.size(); ++k) {
    interval const& b = m.var(originals[k])->bounds;
    for (double const end : {b.inf(), b.sup()})
      if (std::isfinite(end) && std::fabs(x[k] - end) <= 1e-5 * (1.0 + std::fabs(end))) x[k] = end;
  }
  return x;
}

// x, then x moved a little inside the inequalities active there: a local
// optimizer stops on them, where interval arithmetic cannot show them to
// hold, and a feasible point nearby gives as valid a bound.
static std::optional<certified_point> verify_near(model const& m, problem_rows const& rows, std::vector<double> const& x,
                                                  double below) {
  if (std::optional<certified_point> v = verify_point(m, rows, x, below)) return v;
  double scale = 1.0;
  for (double v : x) scale = std::fmax(scale, std::fabs(v));
  std::vector<unsigned> const originals = original_variables(m);
  std::optional<unsigned> const t = objective_variable(m);
  for (std::vector<double> const& d : inward_directions(m, x, 1e-4 * scale, 1e-6 * scale)) {
    // The steps only raise an epigraph objective variable whose direction
    // is not negative: when the objective at x cannot go below, neither can
    // it at any moved point.
    if (t) {
      auto const k = static_cast<std::size_t>(std::find(originals.begin(), originals.end(), *t) - originals.begin());
      std::optional<box_type> const at = point_box_of(m, originals, x);
      if (k < d.size() && d[k] >= 0.0 && at && cannot_go_below(m, *at, below)) continue;
    }
    for (double const step : {1e-10, 1e-8, 1e-6, 1e-4}) {
      std::vector<double> moved = x;
      for (std::size_t k = 0; k < moved.size(); ++k) {
        interval const& b = m.var(originals[k])->bounds;
        moved[k] = std::fmin(b.sup(), std::fmax(b.inf(), x[k] + step * scale * d[k]));
      }
      if (std::optional<certified_point> v = verify_point(m, rows, moved, below)) return v;
    }
  }
  return std::nullopt;
}

std::optional<certified_point> certified_near(model const& m, std::vector<double> const& given, double below) {
  if (given.size() != original_variables(m).size()) return std::nullopt;
  // With an epigraph objective variable at its least value first (at any
  // higher value it bounds the minimum worse), then the point as given, so
  // that nothing proved at it is lost; each also snapped onto near bounds.
  // The epigraph value depends on the other coordinates only: lowering a
  // lowered point, or one that snapping left as it was, repeats an earlier
  // result, which is reused.
  std::vector<std::pair<std::vector<double>, std::vector<double>>> lowered;
  auto lowered_of = [&](std::vector<double> const& x) {
    for (auto const& [from, to] : lowered)
      if (x == from || x == to) return to;
    lowered.emplace_back(x, with_least_epigraph_value(m, x));
    return lowered.back().second;
  };
  std::vector<std::vector<double>> tried;
  std::shared_ptr<problem_rows const> const kept = kept_problem_rows(m);
  problem_rows const& rows = *kept;
  for (std::vector<double> const& x : {lowered_of(given), given})
    for (std::vector<double> const& y : {x, lowered_of(snapped_to_bounds(m, x))}) {
      if (std::find(tried.begin(), tried.end(), y) != tried.end()) continue;
      tried.push_back(y);
      if (std::optional<certified_point> v = verify_near(m, rows, y, below)) return v;
    }
  return std::nullopt;
}

}  // namespace zeph
