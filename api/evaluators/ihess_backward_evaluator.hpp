#pragma once
// Backward sweep of an interval Hessian-vector product. Starting at a node
// with the adjoint pair (a, b), child k of a node receives (a P_k, b P_k +
// a Q_k), with P and Q the slots the forward sweep stored: the chain rule for
// the gradient and for its derivative along the direction. At a variable the
// pair is added into `gradient` and `hessian_direction`.
//
// The walk's start node sweeps the graph below it in one pass, parents before
// children (backward_sweep.hpp): a node reached along several paths gets the
// sum of their pairs and passes it on once.

#include <vector>

#include "api/evaluators/cached_backward_evaluator_base.hpp"
#include "api/evaluators/ihess_stores.hpp"
#include "api/evaluators/walk_memo.hpp"
#include "platform/core/model.hpp"

namespace zeph {

struct ihessBackwardEvaluatorType {
  ihess_node_store const* first_partials = nullptr;
  ihess_node_store const* second_terms = nullptr;
  std::vector<std::vector<interval>> const* cache = nullptr;  // may be null
  std::vector<interval>* gradient = nullptr;            // by variable number
  std::vector<interval>* hessian_direction = nullptr;   // by variable number
  zeph::model const* model = nullptr;
  interval adjoint;         // the start node's pair
  interval second_adjoint;
};

class ihessBackwardEvaluator final
    : public cached_backward_evaluator_base<ihessBackwardEvaluatorType, expression_node, bool,
                                            model::walker> {
public:
  explicit ihessBackwardEvaluator(ihessBackwardEvaluatorType const& state);
  // A child never tests the changed variables again: everything below the
  // start of a sweep is walked.
  ihessBackwardEvaluator(ihessBackwardEvaluator const& o);

  model::walker short_cut_to(expression_node const& n) override;
  bool is_cached(expression_node const& n) override;
  // The whole sweep below n; the walk then descends no further.
  int calculate(expression_node const& n) override;
  void cleanup(expression_node const&) override {}
  bool calculate_value(bool) override { return true; }

  // The pair of adjoints one node gathers from its parents.
  struct adjoint_pair {
    interval first, second;
    adjoint_pair operator+(adjoint_pair const& o) const { return {first + o.first, second + o.second}; }
  };

private:
  void pass_on(expression_node const& n, adjoint_pair a, walk_memo<adjoint_pair>& adjoints);
};

}  // namespace zeph
