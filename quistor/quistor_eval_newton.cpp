// "Newton_test": one interval Newton step for the stationarity condition of
// the objective on the box.

#include "api/delta_bound.hpp"
#include "api/delta_split.hpp"
#include "platform/core/newton_step.hpp"
#include "platform/core/same_bounds.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_eval_inputs.hpp"

namespace zeph_im {

namespace {

// Up to this many variables the step is preconditioned with the inverse of
// the midpoint matrix, on full rows; its cost grows with the cube of n, so
// larger problems take the step on the sparse rows as they are.
constexpr int preconditioned_up_to = 300;

bool newton_step(qix_engine::matrix_type const& H, int n, std::vector<zeph::interval> const& x,
                 std::vector<zeph::interval> const& c, std::vector<zeph::interval> const& rhs,
                 std::vector<std::vector<zeph::interval>>& subs) {
  auto const& S = H.storage();
  if (n <= preconditioned_up_to) {
    std::vector<std::vector<zeph::interval>> D(n, std::vector<zeph::interval>(n, zeph::interval(0.0)));
    for (int i = 0; i < n; ++i)
      for (int k = S.row_begin(i); k < S.row_end(i); ++k) D[i][S.column(k)] = S.value(k);
    return zeph::Newton_Step(D, n, x, c, rhs, subs);
  }
  std::vector<zeph::sparse_row> rows(n);
  for (int i = 0; i < n; ++i)
    for (int k = S.row_begin(i); k < S.row_end(i); ++k) rows[i].emplace_back(S.column(k), S.value(k));
  return zeph::Newton_Step(rows, n, x, c, rhs, subs);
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
  matrix_type const& hessfx = qix_input::matrix(data, "hessfx", n);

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
  if (!newton_step(hessfx, n, x, c, rhs, subs)) {
    answer.state = "box can be eliminated";
    answer.code = 0;
    return;
  }
  if (subs.size() != 1) {
    zeph::split_delta d("split");
    for (box_type const& s : subs) {
      zeph::split_delta::branch branch;
      for (int k = 0; k < n; ++k)
        if (!zeph::same_bounds(s[k], x[k]))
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
    if (zeph::same_bounds(subs.front()[k], x[k])) continue;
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
