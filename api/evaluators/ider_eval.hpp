#pragma once
// Backward half of reverse-mode interval differentiation: pushes an adjoint
// from a root down the graph, multiplying it by the partials a func_id_eval
// walk from the same root over the same box has just stored, and adds what
// reaches the variables into an interval gradient.
//
// Every path is walked (a node reached along several paths adds each path's
// contribution); a path whose adjoint is exactly zero is cut off.

#include <vector>

#include "api/evaluators/cached_backward_evaluator_base.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

struct ider_eval_type {
  partials_store const* partials = nullptr;  // filled by the forward walk
  std::vector<interval>* gradient = nullptr;  // added into, never cleared here
  std::vector<interval> const* box = nullptr;  // the forward walk's box
  zeph::model const* model = nullptr;
  interval saved_adjoint;  // the node's incoming adjoint, for its later children
  interval adjoint;        // the adjoint handed to the next child walked
  unsigned child_index = 0;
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
  void initialize() override { eval_data.child_index = 0; }
  int calculate(expression_node const& n) override;
  int update(bool const&) override;
  int update(expression_node const& n, bool const&) override;
  bool calculate_value(bool) override { return true; }

private:
  std::vector<interval> const& partials_of(expression_node const& n) const;
};

}  // namespace zeph
