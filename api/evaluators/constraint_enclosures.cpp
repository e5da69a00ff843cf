#include "api/evaluators/constraint_enclosures.hpp"

#include <cstddef>
#include <deque>
#include <utility>

#include "api/evaluators/flat_walk.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/per_model_store.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/core/inverted_index.hpp"
#include "platform/core/same_bounds.hpp"

namespace zeph {

namespace {

// The walk below one list of roots of a model, with the box its results
// were computed for (while they are those of a whole box).
struct kept_walk {
  bool intersect_bounds = false;
  std::vector<unsigned> roots;  // their node numbers
  flat_plan<interval> plan;
  std::vector<interval> box;
  bool box_walked = false;
  std::vector<char> redo;  // per step, this walk
  // Who reads each step's result: steps all later in the order.
  inverted_index readers;
  // The steps of linear forms, which read the box directly, and the steps of
  // variables with their variable numbers.
  std::vector<unsigned> in_place;
  std::vector<std::pair<unsigned, std::size_t>> variables;

  bool is_for(bool intersect, std::vector<model::walker> const& starts) const;
  void index_steps();
  void mark_changed(std::vector<interval> const& box, std::vector<interval> const& last);
  bool redo_step(std::size_t t);
};

bool kept_walk::is_for(bool intersect, std::vector<model::walker> const& starts) const {
  if (intersect != intersect_bounds || starts.size() != roots.size()) return false;
  for (std::size_t i = 0; i < roots.size(); ++i)
    if (starts[i]->node_num != roots[i]) return false;
  return true;
}

void kept_walk::index_steps() {
  flat_order const& order = plan.order;
  std::size_t const n = order.steps.size();
  readers = inverted_index(n, [&order, n](auto pair) {
    for (unsigned t = 0; t < n; ++t) {
      flat_order::step const& s = order.steps[t];
      if (s.kind != flat_order::step_kind::combine) continue;
      for (unsigned k = 0; k < s.node->n_children; ++k) pair(order.inputs[s.first_input + k], t);
    }
  });
  for (unsigned t = 0; t < n; ++t) {
    flat_order::step const& s = order.steps[t];
    if (s.kind == flat_order::step_kind::in_place)
      in_place.push_back(t);
    else if (s.kind == flat_order::step_kind::leaf && s.node->function_type == EXPRINFO_VARIABLE)
      variables.emplace_back(t, static_cast<std::size_t>(s.node->params.nn()));
  }
}

// A step is enclosed again when it reads a range that changed since last
// (a linear form always), or one of its inputs was. The steps that read a
// changed range are marked first; the walk marks the readers of each step it
// encloses again, which the order puts after it.
void kept_walk::mark_changed(std::vector<interval> const& box, std::vector<interval> const& last) {
  redo.assign(plan.order.steps.size(), 0);
  for (unsigned t : in_place) redo[t] = 1;
  for (auto const& [t, v] : variables)
    if (!same_bounds(box[v], last[v])) redo[t] = 1;
}

bool kept_walk::redo_step(std::size_t t) {
  if (redo[t] == 0) return false;
  for (unsigned u : readers.of(t)) redo[u] = 1;
  return true;
}

// A model's kept walks (a few: one per list of roots asked about, and
// whether each node's enclosure is intersected with its bounds), and the
// indicator of all its variables that the walks evaluate with (the entry is
// made again when the graph changes, as adding a variable does).
struct model_walks {
  explicit model_walks(model const& m) : all(static_cast<int>(m.number_of_variables())) {
    all.set(0, static_cast<int>(m.number_of_variables()));
  }
  variable_indicator all;
  std::deque<kept_walk> walks;  // which keeps their places as it grows

  kept_walk& of(model const& m, bool intersect, std::vector<model::walker> const& roots);
};

kept_walk& model_walks::of(model const& m, bool intersect, std::vector<model::walker> const& roots) {
  for (kept_walk& w : walks)
    if (w.is_for(intersect, roots)) return w;
  kept_walk& w = walks.emplace_back();
  w.intersect_bounds = intersect;
  std::vector<expression_node const*> starts;
  for (model::walker const& r : roots) {
    w.roots.push_back(r->node_num);
    starts.push_back(&*r);
  }
  w.plan.order = flat_order_builder(m).build(starts, &interval_eval::computes_flat);
  if (w.plan.order.usable) w.index_steps();
  return w;
}

}  // namespace

std::vector<interval> root_enclosures(model const& m, std::vector<model::walker> const& roots,
                                      std::vector<interval> const& box, bool intersect_bounds) {
  thread_local per_model_store<model_walks> walks;
  model_walks& kept_walks = walks.of(m);
  interval_eval eval(box, nullptr, m, &kept_walks.all, intersect_bounds);
  kept_walk& kept = kept_walks.of(m, intersect_bounds, roots);
  if (!detail::walkable(kept.plan, box.size())) return walk_each_root(roots, eval);

  // A walk cut short leaves results that belong to no whole box.
  bool const whole = !kept.box_walked || kept.box.size() != box.size();
  kept.box_walked = false;
  if (whole)
    kept.redo.assign(kept.plan.order.steps.size(), 1);
  else
    kept.mark_changed(box, kept.box);
  detail::walk_steps_where(eval, kept.plan, [&kept](std::size_t t) { return kept.redo_step(t); });
  kept.box.assign(box.begin(), box.end());
  kept.box_walked = true;

  std::vector<interval> out;
  out.reserve(kept.plan.order.root_results.size());
  for (unsigned place : kept.plan.order.root_results) out.push_back(kept.plan.results[place]);
  return out;
}

std::vector<interval> constraint_enclosures(model const& m, std::vector<interval> const& box) {
  return root_enclosures(m, m.constraints(), box);
}

}  // namespace zeph
