#include "api/evaluators/constraint_enclosures.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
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
  // The steps this walk encloses again, a bit each (ascending within a
  // word), and the first word that may still hold one: a child's box differs
  // from the last one in a few variables, and the walk finds the few steps
  // they reach without looking at each of the model's thousands.
  std::vector<std::uint64_t> due;
  std::size_t due_word = 0;
  // Who reads each step's result: steps all later in the order.
  inverted_index readers;
  // The steps of linear forms, which read the box directly, and the steps of
  // variables with their variable numbers.
  std::vector<unsigned> in_place;
  std::vector<std::pair<unsigned, std::size_t>> variables;

  bool is_for(bool intersect, std::vector<model::walker> const& starts) const;
  void index_steps();
  void mark_all();
  void mark_changed(std::vector<interval> const& box, std::vector<interval> const& last);
  void mark(std::size_t t) { due[t / 64] |= std::uint64_t{1} << (t % 64); }
  // The next step to enclose again, its readers marked; the number of steps
  // when none is left.
  std::size_t next_due();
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

void kept_walk::mark_all() {
  std::size_t const n = plan.order.steps.size();
  due.assign((n + 63) / 64, ~std::uint64_t{0});
  if (n % 64 != 0) due.back() = (std::uint64_t{1} << (n % 64)) - 1;
  due_word = 0;
}

// A step is enclosed again when it reads a range that changed since last
// (a linear form always), or one of its inputs was. The steps that read a
// changed range are marked first; the walk marks the readers of each step it
// encloses again, which the order puts after it.
void kept_walk::mark_changed(std::vector<interval> const& box, std::vector<interval> const& last) {
  due.assign((plan.order.steps.size() + 63) / 64, 0);
  due_word = 0;
  for (unsigned t : in_place) mark(t);
  for (auto const& [t, v] : variables)
    if (!same_bounds(box[v], last[v])) mark(t);
}

// A reader comes later in the order than the step it reads, so marking it
// never sets a bit below the one taken.
std::size_t kept_walk::next_due() {
  for (; due_word < due.size(); ++due_word) {
    std::uint64_t& bits = due[due_word];
    if (bits == 0) continue;
    std::size_t const t = due_word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    bits &= bits - 1;
    for (unsigned u : readers.of(t)) mark(u);
    return t;
  }
  return plan.order.steps.size();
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
    kept.mark_all();
  else
    kept.mark_changed(box, kept.box);
  detail::walk_listed_steps(eval, kept.plan, [&kept] { return kept.next_due(); });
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
