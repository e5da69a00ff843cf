#pragma once
// Sizes the stores of the Hessian sweeps: every node below the start gets one
// [0,0] slot per child in both stores, once.

#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "api/evaluators/ihess_stores.hpp"
#include "platform/core/model.hpp"

namespace zeph {

struct ihessPreparationEvaluatorType {
  ihess_node_store* first_partials = nullptr;
  ihess_node_store* second_terms = nullptr;
};

class ihessPreparationEvaluator final
    : public cached_forward_evaluator_base<ihessPreparationEvaluatorType, expression_node,
                                           bool, model::walker> {
public:
  ihessPreparationEvaluator(ihess_node_store& first_partials, ihess_node_store& second_terms);
  // Copies need no changed-variables indicator: preparation never caches by it.
  ihessPreparationEvaluator(ihessPreparationEvaluator const& o);

  bool is_cached(expression_node const& n) override;
  void initialize() override {}
  int initialize(expression_node const& n) override;
  void calculate(expression_node const&) override {}
  void retrieve_from_cache(expression_node const&) override {}
  bool calculate_value(bool) override { return true; }
};

}  // namespace zeph
