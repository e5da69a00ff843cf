#include "api/evaluators/kept_gradient.hpp"

#include "api/evaluators/kept_walks.hpp"
#include "api/evaluators/per_model_store.hpp"

namespace zeph {

std::optional<iderf_ret_type> kept_forward_gradient(model const& m, model::walker const& root,
                                                    std::vector<interval> const& box,
                                                    node_value::reach& worst) {
  if (root.empty()) return std::nullopt;
  thread_local per_model_store<model_walks<iderf_ret_type>> walks;
  model_walks<iderf_ret_type>& kept_walks = walks.of(m);
  kept_walk<iderf_ret_type>& kept = kept_walks.of(m, false, {root}, &iderf_eval::computes_flat);
  if (!detail::walkable(kept.plan, box.size())) return std::nullopt;

  // The node ranges are read only by a walk within the nodes' bounds, which
  // this one is not.
  std::vector<interval> const no_ranges;
  iderf_eval eval(box, no_ranges, m, &kept_walks.all);
  walk_due_steps(kept, eval, box, true);
  node_value::raise_reach(&worst, kept.reaches.worst());
  return kept.plan.results[kept.plan.order.root_results.front()];
}

}  // namespace zeph
