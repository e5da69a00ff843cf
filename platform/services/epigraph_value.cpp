#include "platform/services/epigraph_value.hpp"

#include <cmath>
#include <optional>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/variable_indicator.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/kept_double_evaluator.hpp"
#include "platform/services/point_verification.hpp"

namespace zeph {

namespace {

// A row's value at the other variables' point, as a function of t: its
// value at t = 0 (a double value, or an enclosure) and its slope in t.
struct affine_in_t {
  interval at_zero;
  double slope = 0.0;
};

// The rows as affine functions of t at the point all (by variable number),
// with their double values at t = 0, or none when one is not affine there:
// each row's slope is checked to be the same at t = 0 and t = 1. One double
// evaluation serves all the rows.
std::optional<std::vector<affine_in_t>> rows_in_t(model const& m, std::vector<model::walker> const& rows, unsigned t,
                                                  std::vector<double> all) {
  kept_double_evaluator kept(m, rows);
  double_evaluator& eval = *kept;
  std::vector<affine_in_t> out(rows.size());
  // Only entry t of the gradient is read: it alone is cleared before each row.
  std::vector<double> g(all.size(), 0.0);
  for (int at = 0; at < 2; ++at) {
    all[t] = at;
    if (!eval.evaluate(all)) return std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      g[t] = 0.0;
      eval.add_gradient(i, 1.0, g);
      if (at == 0) {
        out[i] = affine_in_t{interval(eval.value(i)), g[t]};
      } else if (g[t] != out[i].slope || g[t] == 0.0 || !std::isfinite(g[t])) {
        return std::nullopt;
      }
    }
  }
  return out;
}

// The least t for which the row's value lies within its bounds, rounded
// up; -inf when the row bounds t only from above.
double least_t(affine_in_t const& r, interval const& bounds) {
  constexpr double none = -INFINITY;
  // value = h + slope * t with h in at_zero.
  if (r.slope < 0.0) {
    if (!std::isfinite(bounds.sup())) return none;
    interval q = interval(r.at_zero.sup()) - interval(bounds.sup());
    q /= interval(-r.slope);
    return q.sup();
  }
  if (!std::isfinite(bounds.inf())) return none;
  interval q = interval(bounds.inf()) - interval(r.at_zero.inf());
  q /= interval(r.slope);
  return q.sup();
}

}  // namespace

std::optional<unsigned> objective_variable(model const& m) {
  if (m.objective_factor() <= 0 || m.objective().empty()) return std::nullopt;
  expression_node const* node = &*m.objective();
  if (node->function_type == EXPRINFO_SUM && node->n_children == 1 && node->coeffs.size() == 1 &&
      node->coeffs[0] > 0.0)
    node = node->child_nodes()[0];
  if (node->function_type != EXPRINFO_VARIABLE) return std::nullopt;
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->node_num == node->node_num) return j;
  return std::nullopt;
}

std::vector<double> with_least_epigraph_value(model const& m, std::vector<double> x) {
  std::optional<unsigned> const t = objective_variable(m);
  if (!t) return x;
  std::vector<double> all(m.number_of_variables());
  std::size_t t_index = x.size();
  for (unsigned j = 0, k = 0; j < m.number_of_variables(); ++j) {
    all[j] = m.var(j)->bounds.mid();
    if (!m.var(j)->is(ex_original)) continue;
    if (k >= x.size()) return x;
    if (j == *t) t_index = k;
    all[j] = x[k++];
  }
  if (t_index == x.size()) return x;
  std::vector<model::walker> rows;
  for (model::walker const& row : problem_constraints(m)) {
    if (!row->var_indicator.test(static_cast<int>(*t))) continue;
    // t tied by an equality or entering a row other than affinely is no
    // epigraph variable: lowering it could break that row.
    if (row->bounds.inf() == row->bounds.sup()) return x;
    rows.push_back(row);
  }
  if (rows.empty()) return x;
  std::optional<std::vector<affine_in_t>> r = rows_in_t(m, rows, *t, all);
  if (!r) return x;
  // Each row's bound on t from its double value first: only the rows whose
  // bound comes near the largest are enclosed in interval arithmetic, since
  // the others' rounding errors are far too small to make them the largest.
  std::vector<double> estimate(rows.size());
  double most = -INFINITY;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    estimate[i] = least_t((*r)[i], rows[i]->bounds);
    most = std::fmax(most, estimate[i]);
  }
  if (!std::isfinite(most)) return x;
  double const near = 1e-6 * (1.0 + std::fabs(most));
  all[*t] = 0.0;
  std::vector<interval> const box(all.begin(), all.end());
  int const n = static_cast<int>(m.number_of_variables());
  variable_indicator vi(n);
  vi.set(0, n);
  double least = -INFINITY;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (estimate[i] < most - near) continue;
    interval const v = recursive_short_cut_walk(rows[i], interval_eval(box, nullptr, m, &vi));
    if (!std::isfinite(v.inf()) || !std::isfinite(v.sup())) return x;
    (*r)[i].at_zero = v;
    least = std::fmax(least, least_t((*r)[i], rows[i]->bounds));
  }
  if (!std::isfinite(least)) return x;
  x[t_index] = std::fmax(least, m.var(*t)->bounds.inf());
  return x;
}

}  // namespace zeph
