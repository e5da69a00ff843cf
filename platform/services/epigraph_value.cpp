#include "platform/services/epigraph_value.hpp"

#include <cmath>
#include <optional>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/variable_indicator.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/point_verification.hpp"

namespace zeph {

namespace {

// A row's value at the other variables' point, as a function of t: its
// value at t = 0 (enclosed) and its slope in t.
struct affine_in_t {
  interval at_zero;
  double slope = 0.0;
};

// The row as an affine function of t at the point all (by variable number),
// or none when it is not affine there: its slope is checked to be the same
// at t = 0 and t = 1.
std::optional<affine_in_t> row_in_t(model const& m, model::walker const& row, unsigned t, std::vector<double> all) {
  double_evaluator eval(m, {row});
  double slope[2];
  for (int at = 0; at < 2; ++at) {
    all[t] = at;
    if (!eval.evaluate(all)) return std::nullopt;
    std::vector<double> g(all.size(), 0.0);
    eval.add_gradient(0, 1.0, g);
    slope[at] = g[t];
  }
  if (slope[0] != slope[1] || slope[0] == 0.0 || !std::isfinite(slope[0])) return std::nullopt;
  all[t] = 0.0;
  std::vector<interval> box(all.begin(), all.end());
  int const n = static_cast<int>(m.number_of_variables());
  variable_indicator vi(n);
  vi.set(0, n);
  interval const v = recursive_short_cut_walk(row, interval_eval(box, nullptr, m, &vi));
  if (!std::isfinite(v.inf()) || !std::isfinite(v.sup())) return std::nullopt;
  return affine_in_t{v, slope[0]};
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
  double least = -INFINITY;
  for (model::walker const& row : problem_constraints(m)) {
    if (!row->var_indicator.test(static_cast<int>(*t))) continue;
    // t tied by an equality or entering a row other than affinely is no
    // epigraph variable: lowering it could break that row.
    if (row->bounds.inf() == row->bounds.sup()) return x;
    std::optional<affine_in_t> const r = row_in_t(m, row, *t, all);
    if (!r) return x;
    least = std::fmax(least, least_t(*r, row->bounds));
  }
  if (!std::isfinite(least)) return x;
  x[t_index] = std::fmax(least, m.var(*t)->bounds.inf());
  return x;
}

}  // namespace zeph
