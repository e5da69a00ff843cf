#pragma once
// Backward half of reverse-mode interval differentiation: pushes an adjoint
// from a root down the graph, multiplying it by the partials a func_id_eval
// walk from the same root over the same box has just stored, and adds what
// reaches the variables into an interval gradient.
//
// The walk's start node sweeps the graph below it in one pass, parents
// before children (backward_sweep.hpp): a node reached along several paths
// gets the sum of their contributions and passes it on once, so a shared
// sub-expression costs once. A node whose adjoint is exactly zero passes
// nothing on.

#include <vector>

#include "api/evaluators/cached_backward_evaluator_base.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/walk_memo.hpp"
#include "platform/core/model.hpp"

namespace zeph {

struct ider_eval_type {
  partials_store const* partials = nullptr;  // filled by the forward walk
  std::vector<interval>* gradient = nullptr;  // added into, never cleared here
  std::vector<interval> const* box = nullptr;  // the forward walk's box
  zeph::model const* model = nullptr;
  interval adjoint;  // the seed of the start node
};

class ider_eval final
    : public cached_backward_evaluator_base<ider_eval_type, expression_node, bool,
                                            model::walker> {
public:
  ider_eval(partials_store const& partials, std::vector<interval>& gradient,
            std::vector<interval> const& box, zeph::model const& m,
            interval const& seed = interval(1.0));
  ider_eval(ider_eval const& o) : cached_backward_evaluator_base(o.eval_data, nullptr) {}

  model::walker short_cut_to(expression_node const& n) override;
  // Per-node gradient caches are not kept: a node's contribution is formed
  // afresh on every path.
  bool is_cached(expression_node const&) override { return false; }
  // The whole sweep below n; the walk then descends no further.
  int calculate(expression_node const& n) override;
  bool calculate_value(bool) override { return true; }

private:
  std::vector<interval> const& partials_of(expression_node const& n) const;
  // Adds the node's adjoint a into the gradient (variables, linear rows) or
  // hands each child its share.
  void pass_on(expression_node const& n, interval a, walk_memo<interval>& adjoints);
};

}  // namespace zeph
