#include "api/evaluators/ihess_preparation_evaluator.hpp"

namespace zeph {

ihessPreparationEvaluator::ihessPreparationEvaluator(ihess_node_store& first_partials,
                                                     ihess_node_store& second_terms)
    : cached_forward_evaluator_base({&first_partials, &second_terms}, nullptr) {}

ihessPreparationEvaluator::ihessPreparationEvaluator(ihessPreparationEvaluator const& o)
    : cached_forward_evaluator_base(o.eval_data, nullptr) {}

bool ihessPreparationEvaluator::is_cached(expression_node const& n) {
  auto const& second = *eval_data.second_terms;
  return n.node_num < second.size() && !second[n.node_num].empty();
}

int ihessPreparationEvaluator::initialize(expression_node const& n) {
  // Nodes added to the model after the stores were made get their entries
  // here, so a sweep never reads past a store.
  for (ihess_node_store* store : {eval_data.first_partials, eval_data.second_terms}) {
    if (store->size() <= n.node_num) store->resize(n.node_num + 1);
    (*store)[n.node_num].assign(n.n_children, interval(0.0));
  }
  return 1;
}

}  // namespace zeph
