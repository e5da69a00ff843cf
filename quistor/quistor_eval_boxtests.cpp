// Tests on the box of the work node: constraint feasibility, monotonicity,
// strict interiority, and the bisection of the widest variable.

#include <algorithm>
#include <cfloat>

#include "api/delta_bound.hpp"
#include "api/delta_infeasible.hpp"
#include "api/delta_split.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_eval_inputs.hpp"

namespace zeph_im {

void qix_engine::cstr_feval(zeph::control_data const& data, zeph::ie_return_type& answer) {
  reach worst = reach::smooth;
  cstr_ranges = constraint_ranges(original_box(), &worst);
  ++ncev;
  bool check = true;
  data.assign("with_feas_check", check, true);
  if (!check) {
    answer.state = "box feasibility is unchecked";
    answer.code = 1;
  } else {
    zeph::tristate_e t;
    feas_check(t);
    // Points outside a function's domain satisfy no constraint: a box that
    // may hold some is not certainly feasible.
    if (worst == reach::undefined && t == zeph::certainly_feasible) t = zeph::undetermined;
    if (t == zeph::certainly_infeasible) {
      zeph::infeasible_delta d;
      answer += {&d, 1.0};
      answer.state = "box is certainly infeasible";
      answer.code = 0;
      return;
    }
    answer.state = t == zeph::certainly_feasible ? "box is certainly feasible"
                                                 : "box feasibility is undetermined";
    answer.code = t == zeph::certainly_feasible ? 100 : 1;
  }
  zeph::bound_delta d = self_narrowing();
  answer += {&d, 1.0};
}

// The box's ranges intersected with themselves. That changes a range only
// when it is empty, which marks the box infeasible, or when it is not in
// normal form; only those nodes are listed, so the delta and its undo record
// stay small however large the model.
zeph::bound_delta qix_engine::self_narrowing() const {
  std::vector<unsigned> nodes;
  box_type ranges;
  for (std::size_t k = 0; k < node_ranges->size(); ++k) {
    interval const& r = (*node_ranges)[k];
    // Most ranges are in normal form (ordered ends, none beyond the largest
    // double on its wrong side), which the intersection leaves as it is.
    if (r.lo <= r.hi && r.hi >= -DBL_MAX && r.lo <= DBL_MAX) continue;
    interval s = r;
    s.intersectwith(r);
    // An empty range (NaN ends) fails the comparison too.
    if (!(s.lo == r.lo && s.hi == r.hi)) {
      nodes.push_back(static_cast<unsigned>(k));
      ranges.push_back(r);
    }
  }
  return zeph::bound_delta(nodes, ranges);
}

void qix_engine::monotonicity_test(zeph::control_data const& data, zeph::ie_return_type& answer) {
  const box_type x = original_box();
  box_type const& g = qix_input::box(data, "gradfx", n);
  // Fixing a variable at the end where the objective is lowest keeps the
  // optimum of the box only when every point of the box is feasible; the box
  // can go altogether only when, moreover, no constraint can be active, so
  // that a better feasible point lies just beyond the box. Both arguments
  // need the model defined and smooth on the whole box: a one-signed gradient
  // says nothing across a pole, and beyond a face where a domain ends there
  // is no better point.
  auto no_change = [&answer] {
    answer.state = "no change";
    answer.code = 2;
  };
  // Most boxes have no one-signed partial derivative: spare them the walks.
  const bool one_signed = std::any_of(g.begin(), g.begin() + n,
                                      [](interval const& gi) { return gi.lo > 0.0 || gi.hi < 0.0; });
  box_type r;
  if (!one_signed || model_reach(x, r) != reach::smooth) return no_change();
  const zeph::tristate_e feasible = feasibility(r);
  const bool inactive = strictly_inside(r);
  std::vector<unsigned> fixed_nodes;
  box_type fixed_ranges;
  for (int i = 0; i < n; ++i) {
    interval const& b = model->var(i)->bounds;
    const bool increasing = g[i].lo > 0.0;
    const bool decreasing = !increasing && g[i].hi < 0.0;
    if (!increasing && !decreasing) continue;
    const double end = increasing ? x[i].lo : x[i].hi;
    const bool inside_bound = increasing ? end > b.lo : end < b.hi;
    if (inside_bound && inactive) {
      answer.state = "box can be eliminated";
      answer.code = 0;
      return;
    }
    if (feasible != zeph::certainly_feasible || x[i].lo == x[i].hi) continue;
    fixed_nodes.push_back(var_node(i));
    fixed_ranges.push_back(interval(end, end));
  }
  if (fixed_nodes.empty()) return no_change();
  zeph::bound_delta d(fixed_nodes, fixed_ranges);
  answer += {&d, 1.0};
  answer.state = "box can be pruned";
  answer.code = 1;
}

void qix_engine::interior_start(zeph::control_data const&, zeph::ie_return_type& answer) {
  answer.state = "";
  answer.code = 1;
  for (int i = 0; i < n; ++i) {
    interval const& r = (*node_ranges)[var_node(i)];
    interval const& b = model->var(i)->bounds;
    if (!(r.lo > b.lo && b.hi > r.hi)) {
      answer.code = 0;
      return;
    }
  }
}

void qix_engine::bisection(zeph::control_data const& data, zeph::ie_return_type& answer) {
  box_type x = original_box();
  bool update = false;
  data.assign("update objective bounds", update, false);
  if (n == 0) qix_input::fail("no variable to split in bisection()!");
  int k = 0;
  double widest = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i) {
    if (x[i].is_empty()) qix_input::fail("empty interval in bisection()!");
    if (x[i].lo < -DBL_MAX || x[i].hi > DBL_MAX)
      qix_input::fail("unbounded interval in bisection()!");
    if (x[i].diam() > widest) {
      widest = x[i].diam();
      k = i;
    }
  }
  const double c = x[k].mid();
  const interval halves[2] = {interval(x[k].lo, c), interval(c, x[k].hi)};
  const unsigned node = var_node(k);
  if (!update || objective_factor() == 0.0) {
    zeph::split_delta d(node, halves[0], halves[1]);
    answer += {&d, 1.0};
  } else {
    const unsigned o = model->objective()->node_num;
    const zeph::variable_indicator vi = full_indicator();
    zeph::split_delta d("split");
    for (interval const& half : halves) {
      x[k] = half;
      interval enc = zeph::recursive_short_cut_walk(
                         model->objective(), zeph::interval_eval(x, nullptr, *model, &vi)) *
                     objective_factor();
      enc.intersectwith((*node_ranges)[o]);
      d.branches.push_back({zeph::delta(zeph::bound_delta({node, o}, {half, enc}))});
    }
    nfev += 2;
    answer += {&d, 1.0};
  }
  answer.state = "success";
  answer.code = 0;
}

}  // namespace zeph_im
