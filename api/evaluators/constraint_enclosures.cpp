/*
 * Encloses the roots incrementally: the walk kept for this model, flag and list of roots is looked
 * up, its due steps are computed again, and the roots' results are read by place. When the flat
 * order cannot be used for this box, each root is walked on its own instead.
 */
#include "api/evaluators/constraint_enclosures.hpp"

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/kept_walks.hpp"
#include "api/evaluators/per_model_store.hpp"
#include "api/evaluators/short_cut_walk.hpp"

namespace zeph {

std::vector<interval> root_enclosures(model const& m, std::vector<model::walker> const& roots,
                                      std::vector<interval> const& box, bool intersect_bounds,
                                      node_value::reach* worst) {
  // A walk overwrites the plan's results in place, so each thread keeps its own.
  thread_local per_model_store<model_walks<interval>> walks;
  model_walks<interval>& kept_walks = walks.of(m);
  interval_eval eval(box, nullptr, m, &kept_walks.all, intersect_bounds);
  kept_walk<interval>& kept = kept_walks.of(m, intersect_bounds, roots, &interval_eval::computes_flat);
  if (!detail::walkable(kept.plan, box.size())) {
    if (worst != nullptr) eval.report_reach(*worst);
    return walk_each_root(roots, eval);
  }
  walk_due_steps(kept, eval, box, worst != nullptr);
  if (worst != nullptr) node_value::raise_reach(worst, kept.reaches.worst());

  std::vector<interval> out;
  out.reserve(kept.plan.order.root_results.size());
  // One place per root, so a root listed twice yields two equal entries.
  for (unsigned place : kept.plan.order.root_results) out.push_back(kept.plan.results[place]);
  return out;
}

std::vector<interval> constraint_enclosures(model const& m, std::vector<interval> const& box) {
  return root_enclosures(m, m.constraints(), box);
}

}  // namespace zeph
