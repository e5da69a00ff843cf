// "Newton_test": one interval Newton step for the stationarity condition of
// the objective on the box.

#include <cmath>

#include "api/delta_bound.hpp"
#include "api/delta_split.hpp"
#include "platform/core/newton_step.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_eval_inputs.hpp"

namespace zeph_im {

namespace {

bool differs(zeph::interval const& s, zeph::interval const& x) {
  if (std::isnan(s.lo) && std::isnan(x.lo)) return false;
  return !(s.lo == x.lo) || !(s.hi == x.hi);
}

void unchanged(zeph::ie_return_type& answer) {
  answer.state = "one unchanged subbox";
  answer.code = 1;
}

}  // namespace

void qix_engine::Newton_test(zeph::control_data const& data, zeph::ie_return_type& answer) {
  const box_type x = original_box();
  box_type c(n);
  for (int i = 0; i < n; ++i) c[i] = interval(x[i].mid(), x[i].mid());
  const matrix_type H = qix_input::matrix(data, "hessfx", n);

  // The optimum is a stationary point only away from every bound: a box
  // that touches a variable bound, on which a constraint may be active, or
  // that reaches the edge of a function's domain or a pole keeps its optimum
  // even where the gradient does not vanish.
  bool interior = true;
  for (int i = 0; i < n; ++i) {
    interval const& b = model->var(i)->bounds;
    interior = interior && x[i].lo > b.lo && x[i].hi < b.hi;
  }
  if (interior) {
    box_type r;
    interior = model_reach(x, r) == reach::smooth && strictly_inside(r);
  }
  if (!interior) return unchanged(answer);

  box_type g(n, interval(0.0));
  if (objective_factor() != 0.0) value_and_gradient(c, g);
  box_type rhs(n);
  for (int i = 0; i < n; ++i) {
    // No gradient at the centre: the linearisation has nothing to stand on.
    if (g[i].is_empty()) return unchanged(answer);
    rhs[i] = -g[i];
  }

  std::vector<box_type> subs;
  if (!zeph::Newton_Step(H, n, x, c, rhs, subs)) {
    answer.state = "box can be eliminated";
    answer.code = 0;
    return;
  }
  if (subs.size() != 1) {
    zeph::split_delta d("split");
    for (box_type const& s : subs) {
      zeph::split_delta::branch branch;
      for (int k = 0; k < n; ++k)
        if (differs(s[k], x[k]))
          branch.push_back(zeph::delta(zeph::bound_delta({var_node(k)}, {s[k]})));
      d.branches.push_back(std::move(branch));
    }
    answer += {&d, 1.0};
    answer.state = "there are splits";
    answer.code = 2;
    return;
  }
  std::vector<unsigned> nodes;
  box_type ranges;
  for (int k = 0; k < n; ++k) {
    if (!differs(subs.front()[k], x[k])) continue;
    nodes.push_back(var_node(k));
    ranges.push_back(subs.front()[k]);
  }
  if (nodes.empty()) return unchanged(answer);
  zeph::bound_delta d(nodes, ranges);
  answer += {&d, 1.0};
  answer.state = "one subbox pruned";
  answer.code = 1;
}

}  // namespace zeph_im
