#include "engines/tressel/linrel_slope.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "api/evaluators/short_cut_walk.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"
#include "engines/tressel/linrel_slope_eval.hpp"

namespace zeph_im {

using zeph::interval;

namespace {

// Whether a node of m is of a user kind (or carries no function): the
// forward slope walk does not go below such a node while the backward sweep
// may, so the slots there must hold the whole line from the start. Kept per
// model and graph version.
bool has_user_kinds(zeph::model const& m) {
  thread_local zeph::model const* model = nullptr;
  thread_local std::uint64_t version = 0;
  thread_local bool answer = false;
  if (model != &m || version != m.graph_version()) {
    answer = false;
    for (unsigned k = 2; k < m.number_of_nodes() && !answer; ++k) answer = m.node(k).function_type >= 0;
    model = &m;
    version = m.graph_version();
  }
  return answer;
}

}  // namespace

// The stores one lr_gen call shares between all its walks.
struct linear_relax_slope::slope_work {
  zeph::variable_indicator all_vars;
  std::vector<double> node_values;
  zeph::slope_store node_slopes;
  // Zero but where the walk of one function added to it; the variables it
  // added to, in increasing order, are the only ones its rows may use.
  std::vector<interval> slopes;
  std::vector<unsigned> variables;
};

std::vector<double> linear_relax_slope::clamped_center(std::vector<double> const& center) const {
  const unsigned m = source_model->number_of_variables();
  if (center.size() < m)
    throw zeph::api_exception(zeph::api_data_error,
                              "linear_relax_slope: the centre has " + std::to_string(center.size()) +
                                  " coordinates, the model " + std::to_string(m) + " variables");
  std::vector<double> z(center.begin(), center.begin() + m);
  for (unsigned i = 0; i < m; ++i) {
    interval const& x = (*ranges).at(source_model->var(i)->node_num);
    if (x.is_empty()) continue;  // the box is empty there: no row will use it
    if (z[i] != z[i]) z[i] = x.mid();
    z[i] = std::clamp(z[i], x.lo, x.hi);
  }
  return z;
}

std::optional<slope_lines> linear_relax_slope::relax(walker const& node, std::vector<double> const& center,
                                                     slope_work& work, std::vector<relaxation_row>& rows) {
  const zeph::func_islp_return_type r = zeph::recursive_short_cut_walk(
      node, zeph::func_islp_eval(center, *ranges, work.node_values, work.node_slopes,
                                 *source_model, work.all_vars));
  // A constraint of a large model uses a few of its variables: its lines
  // are built from those alone, and only their slopes are cleared after it.
  work.variables.clear();
  zeph::islp_eval backward(work.node_slopes, work.slopes, *source_model);
  backward.record_variables(work.variables);
  zeph::recursive_short_cut_walk(node, backward);
  std::sort(work.variables.begin(), work.variables.end());
  work.variables.erase(std::unique(work.variables.begin(), work.variables.end()), work.variables.end());
  std::optional<slope_lines> l = lines(r.center_enclosure, work.slopes, work.variables, center);
  for (unsigned i : work.variables) work.slopes[i] = interval(0.0);
  if (l) add_rows(node, *l, rows);
  return l;
}

int linear_relax_slope::lr_rows(bool include_kj, std::vector<double> const& center,
                                std::vector<relaxation_row>& rows) {
  rows.clear();
  objective_lines.reset();
  if (stop != nullptr && stop()) return 2;
  zeph::model& src = *source_model;
  const unsigned n = src.number_of_nodes();
  const unsigned m = src.number_of_variables();
  const std::vector<double> z = clamped_center(center);
  // The slope slots (one small array per node) are kept between calls:
  // allocating them anew for every box was a good part of a relaxation.
  thread_local zeph::slope_store kept_slopes;
  slope_work work{zeph::variable_indicator(static_cast<int>(m)), std::vector<double>(n, 0.0),
                  std::move(kept_slopes), std::vector<interval>(m, interval(0.0)), {}};
  struct give_back {
    zeph::slope_store& to;
    zeph::slope_store& from;
    ~give_back() { to = std::move(from); }
  } const keep{kept_slopes, work.node_slopes};
  if (m > 0) work.all_vars.set(0, m);
  work.variables.reserve(m);
  // Each forward walk writes every slot of the nodes it computes; a fresh
  // slot for every node is needed only below user kinds.
  if (has_user_kinds(src))
    zeph::prepare_slope_store(src, work.node_slopes);
  else
    work.node_slopes.resize(n);

  std::vector<relaxation_row> merged;
  if (src.objective_factor() != 0 && !src.objective().empty() &&
      src.objective()->is(zeph::ex_objective_mask)) {
    // An objective without finite bounds gives no rows, but its lines
    // still bound it over the rows of the constraints.
    objective_lines = relax(src.objective(), z, work, merged);
  }
  unsigned looked = 0;
  for (walker const& c : src.constraints()) {
    if (c->is(zeph::ex_linear_constraint)) continue;
    if (c->is(zeph::ex_kj_derivative) && !include_kj) continue;
    if (stop != nullptr && ++looked % 64 == 0 && stop()) {
      objective_lines.reset();
      return 2;
    }
    relax(c, z, work, merged);
  }
  if (copy_linear) copy_linear_constraints(merged);
  if (simplify_constraints(merged)) return 1;
  // A row whose own bounds are empty proves infeasibility as well.
  for (auto const& row : merged)
    if (row.second.is_empty()) return 1;
  // The target numbers its constraints in the order they are added, last
  // merged row first; a row without coefficients is not added.
  rows.reserve(merged.size());
  for (auto it = merged.rbegin(); it != merged.rend(); ++it)
    if (it->first.nnz() != 0) rows.push_back(std::move(*it));
  return 0;
}

int linear_relax_slope::lr_gen(bool include_kj, std::vector<double> const& center) {
  std::vector<relaxation_row> rows;
  if (int const code = lr_rows(include_kj, center, rows); code != 0) return code;
  for (auto const& row : rows) register_constraint(make_lin(row.first), row.second);
  zeph::model& tgt = *target_model;
  if (!tgt.objective().empty())
    tgt.set_objective(tgt.objective(), copy_linear ? source_model->objective_factor() : 2147483647,
                      tgt.objective_sense());
  tgt.basic_simplify(true);
  return 0;
}

linear_relax_slope::walker linear_relax_slope::target_variable(unsigned k) {
  if (target_variables.size() <= k) target_variables.resize(k + 1, target_model->entry());
  walker& w = target_variables[k];
  if (w == target_model->entry()) w = target_model->variable(k);
  return w;
}

void linear_relax_slope::register_constraint(walker node, interval const& bounds) {
  if (target_model->node_to_constraint().count(node->node_num) != 0) {
    node->bounds.intersectwith(bounds);
    return;
  }
  // The model numbers the constraint: a number freed by an earlier removal
  // first.
  target_model->add_constraint(node, bounds);
}

linear_relax_slope::walker linear_relax_slope::make_lin(linalg::sparse_vector<double> const& coefficients) {
  std::vector<walker> children;
  std::vector<double> coeffs;
  auto const& idx = coefficients.indices();
  auto const& val = coefficients.values();
  for (std::size_t e = 0; e < idx.size(); ++e) {
    children.push_back(target_variable(static_cast<unsigned>(idx[e])));
    coeffs.push_back(val[e]);
  }
  walker w = target_model->nary(children, zeph::EXPRINFO_SUM, coeffs);
  w->sem.property |= zeph::ex_added_linear;
  w->sem.annotation_3 = zeph::annotation_relaxation_row;
  return w;
}

}  // namespace zeph_im
