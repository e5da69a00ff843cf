/*
 * Gives each node one zero partial per child in the shared store; a non-empty list then marks that
 * node as already prepared.
 */
#include "api/evaluators/prep_id_eval.hpp"

namespace zeph {

bool prep_id_eval::is_cached(expression_node const& n) {
  partials_store& store = *eval_data;
  return n.node_num < store.size() && !store[n.node_num].empty();
}

int prep_id_eval::initialize(expression_node const& n) {
  partials_store& store = *eval_data;
  if (n.node_num >= store.size()) store.resize(n.node_num + 1);  // the model grew
  store[n.node_num].assign(n.n_children, interval(0.0));
  return 1;
}

}  // namespace zeph
