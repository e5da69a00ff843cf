#include "api/evaluators/constraint_enclosures.hpp"

#include <map>
#include <utility>

#include "api/evaluators/flat_walk.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/per_model_store.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/core/same_bounds.hpp"

namespace zeph {

namespace {

// The walk below one list of roots of a model, with the box its results
// were computed for (empty while they are not those of a whole box).
struct kept_walk {
  flat_plan<interval> plan;
  std::vector<interval> box;
  std::vector<char> redo;  // per step, this walk
};

// A model's kept walks, by whether each node's enclosure is intersected with
// its bounds, and by their roots' node numbers.
struct model_walks {
  explicit model_walks(model const&) {}
  std::map<std::pair<bool, std::vector<unsigned>>, kept_walk> by_roots;
};

}  // namespace

std::vector<interval> root_enclosures(model const& m, std::vector<model::walker> const& roots,
                                      std::vector<interval> const& box, bool intersect_bounds) {
  unsigned const nvars = m.number_of_variables();
  variable_indicator all(static_cast<int>(nvars));
  all.set(0, static_cast<int>(nvars));
  interval_eval eval(box, nullptr, m, &all, intersect_bounds);

  thread_local per_model_store<model_walks> walks;
  std::vector<unsigned> key;
  std::vector<expression_node const*> starts;
  for (model::walker const& r : roots) {
    key.push_back(r->node_num);
    starts.push_back(&*r);
  }
  auto [at, made] = walks.of(m).by_roots.try_emplace(std::make_pair(intersect_bounds, std::move(key)));
  kept_walk& kept = at->second;
  if (made) kept.plan.order = flat_order_builder(m).build(starts, &interval_eval::computes_flat);
  flat_order const& order = kept.plan.order;
  if (!detail::walkable(kept.plan, box.size())) return walk_each_root(roots, eval);

  // The box of the kept results, taken out while the walk runs: a walk cut
  // short leaves results that belong to no whole box.
  std::vector<interval> const last = std::move(kept.box);
  kept.box.clear();
  bool const whole = last.size() != box.size();
  // A step is enclosed again when it reads a range that changed (a linear
  // form always), or one of its inputs was.
  kept.redo.assign(order.steps.size(), 0);
  auto const redo = [&](std::size_t i) {
    flat_order::step const& s = order.steps[i];
    bool again = whole;
    switch (s.kind) {
      case flat_order::step_kind::in_place:
        again = true;
        break;
      case flat_order::step_kind::leaf:
        if (s.node->function_type == EXPRINFO_VARIABLE) {
          auto const v = static_cast<std::size_t>(s.node->params.nn());
          again = again || !same_bounds(box[v], last[v]);
        }
        break;
      case flat_order::step_kind::combine:
        for (unsigned k = 0; k < s.node->n_children && !again; ++k)
          again = kept.redo[order.inputs[s.first_input + k]] != 0;
        break;
    }
    kept.redo[i] = again ? 1 : 0;
    return again;
  };
  detail::walk_steps_where(eval, kept.plan, redo);
  kept.box = box;

  std::vector<interval> out;
  out.reserve(order.root_results.size());
  for (unsigned place : order.root_results) out.push_back(kept.plan.results[place]);
  return out;
}

std::vector<interval> constraint_enclosures(model const& m, std::vector<interval> const& box) {
  return root_enclosures(m, m.constraints(), box);
}

}  // namespace zeph
