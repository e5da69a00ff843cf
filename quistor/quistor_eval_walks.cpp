// The walks most services share: the box of original variables, constraint
// enclosures and the objective's value with its gradient.

#include <algorithm>

#include "api/evaluators/constraint_enclosures.hpp"
#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/work_node.hpp"
#include "quistor/quistor_eval.hpp"

namespace zeph_im {

zeph::work_node const& qix_engine::bound_node() const { return **wnode; }

std::unique_ptr<zeph::work_node> qix_engine::scratch_node() const {
  auto copy = std::make_unique<zeph::work_node>();
  copy->model_handle = std::make_unique<ptr<zeph::model>>(model);
  copy->ranges = *node_ranges;
  return copy;
}

double qix_engine::objective_factor() const {
  return static_cast<double>(model->objective_factor());
}

unsigned qix_engine::var_node(int i) const {
  return model->var(static_cast<unsigned>(i))->node_num;
}

qix_engine::box_type qix_engine::original_box() const {
  box_type x(n);
  for (int i = 0; i < n; ++i) x[i] = (*node_ranges)[var_node(i)];
  return x;
}

zeph::variable_indicator qix_engine::full_indicator() const {
  zeph::variable_indicator vi(n);
  vi.set(0, n);
  return vi;
}

// Box after box differs from the last in a few variables: the walks kept
// from the last box enclose again only the nodes below them.
qix_engine::box_type qix_engine::constraint_ranges(box_type const& x, reach* worst) const {
  if (m == 0) return {};
  return zeph::root_enclosures(*model, constraints, x, false, worst);
}

qix_engine::reach qix_engine::model_reach(box_type const& x, box_type& cstr) {
  reach worst = reach::smooth;
  cstr = constraint_ranges(x, &worst);
  if (m > 0) ++ncev;
  // Only a check, not an evaluation the caller asked for: the counters of
  // objective evaluations stay as the services promise.
  if (objective_factor() != 0.0) worst = std::max(worst, objective_reach(x));
  return worst;
}

qix_engine::reach qix_engine::objective_reach(box_type const& x) const {
  reach worst = reach::smooth;
  if (!model->objective().empty()) zeph::root_enclosures(*model, {model->objective()}, x, false, &worst);
  return worst;
}

bool qix_engine::strictly_inside(box_type const& r) const {
  for (int j = 0; j < m; ++j) {
    interval const& b = constraints[j]->bounds;
    // A NaN anywhere fails the comparison and keeps the constraint in play.
    if (!(b.lo < r[j].lo && r[j].hi < b.hi)) return false;
  }
  return true;
}

zeph::tristate_e qix_engine::feasibility(box_type const& r) const {
  zeph::tristate_e t = zeph::certainly_feasible;
  for (int i = 0; i < m; ++i) {
    interval const& b = constraints[i]->bounds;
    // Written so that a NaN anywhere fails the comparisons.
    if (!(r[i].lo <= b.hi && b.lo <= r[i].hi)) return zeph::certainly_infeasible;
    if (!(b.lo <= r[i].lo && r[i].hi <= b.hi)) t = zeph::undetermined;
  }
  return t;
}

qix_engine::interval qix_engine::value_and_gradient(box_type const& x, box_type& grad) {
  const zeph::variable_indicator vi = full_indicator();
  const double factor = objective_factor();
  const interval v = zeph::recursive_short_cut_walk(
      model->objective(),
      zeph::func_id_eval(x, *node_ranges, nullptr, partials, *model, &vi));
  ++nfev;
  // Seeded with the factor so that the gradient belongs to the same function
  // as the value.
  zeph::recursive_short_cut_walk(model->objective(),
                                 zeph::ider_eval(partials, grad, x, *model, interval(factor)));
  ++ngev;
  return v * factor;
}

}  // namespace zeph_im
