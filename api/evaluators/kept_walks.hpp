#pragma once
// The flat walks a thread keeps for a model from box to box, one per list of
// roots asked about (and whether each node's result is intersected with its
// bounds), with what decides which steps a walk over the next box computes
// again (kept_steps.hpp). The entry of a model is made again when its graph
// changes, as adding a variable does: its nodes, like their functions and
// bounds, are taken to change only with the graph version, as for every kept
// walk order.

#include <cstddef>
#include <deque>
#include <vector>

#include "api/evaluators/flat_walk.hpp"
#include "api/evaluators/kept_steps.hpp"
#include "api/evaluators/node_value.hpp"
#include "api/evaluators/per_model_store.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// How far each step's arguments reach beyond where its function is smooth,
// as the step's last computation found, and how many steps reach each
// degree: the worst of a walk is known without looking at every step.
class step_reaches {
 public:
  // Every step smooth.
  void reset(std::size_t steps) {
    of_step_.assign(steps, node_value::reach::smooth);
    edge_ = undefined_ = 0;
  }
  // Step t is computed next: its last reach leaves the counts and it reports
  // anew into the place returned.
  node_value::reach& begin(std::size_t t) {
    count(of_step_[t], -1);
    of_step_[t] = node_value::reach::smooth;
    return of_step_[t];
  }
  // Step t is computed: its reach joins the counts.
  void end(std::size_t t) { count(of_step_[t], 1); }
  node_value::reach worst() const {
    return undefined_ > 0 ? node_value::reach::undefined
           : edge_ > 0    ? node_value::reach::edge
                          : node_value::reach::smooth;
  }

 private:
  void count(node_value::reach r, long by) {
    if (r == node_value::reach::edge) edge_ += by;
    if (r == node_value::reach::undefined) undefined_ += by;
  }
  std::vector<node_value::reach> of_step_;
  long edge_ = 0, undefined_ = 0;
};

template <class Result>
struct kept_walk {
  bool intersect_bounds = false;
  std::vector<unsigned> roots;  // their node numbers
  flat_plan<Result> plan;
  kept_steps steps;
  // Kept from the first walk asked for the reach on.
  step_reaches reaches;
  bool tracks_reach = false;

  bool is_for(bool intersect, std::vector<model::walker> const& starts) const {
    return intersect == intersect_bounds && same_roots(roots, starts);
  }
};

// A model's kept walks (a few) and the indicator of all its variables that
// the walks evaluate with.
template <class Result>
struct model_walks {
  explicit model_walks(model const& m) : all(static_cast<int>(m.number_of_variables())) {
    all.set(0, static_cast<int>(m.number_of_variables()));
  }
  variable_indicator all;
  std::deque<kept_walk<Result>> walks;  // which keeps their places as it grows

  // The walk below roots, its order built by the first asking with the
  // evaluator's test of the nodes it computes.
  kept_walk<Result>& of(model const& m, bool intersect, std::vector<model::walker> const& roots,
                        flat_node_test computes) {
    for (kept_walk<Result>& w : walks)
      if (w.is_for(intersect, roots)) return w;
    kept_walk<Result>& w = walks.emplace_back();
    w.intersect_bounds = intersect;
    std::vector<expression_node const*> starts;
    for (model::walker const& r : roots) {
      w.roots.push_back(r->node_num);
      starts.push_back(&*r);
    }
    w.plan.order = flat_order_builder(m).build(starts, computes);
    if (w.plan.order.usable) w.steps = kept_steps(w.plan.order);
    return w;
  }
};

// Computes the steps of kept's order that box makes due, with f (made for
// box). With reach, or once a walk of kept was asked for it, each step
// reports its reach into its own place, and the reach of the whole walk is
// then kept.reaches.worst(); the first such walk computes every step, so
// that each place holds its step's reach. A walk cut short by an exception
// leaves the next one to compute every step.
template <class Evaluator, class Result>
void walk_due_steps(kept_walk<Result>& kept, Evaluator& f, std::vector<interval> const& box, bool reach) {
  if (reach && !kept.tracks_reach) {
    kept.steps.forget();
    kept.tracks_reach = true;
  }
  bool const whole = kept.steps.start(box);
  if (!kept.tracks_reach) {
    detail::walk_listed_steps(f, kept.plan, [&kept] { return kept.steps.next_due(); });
    kept.steps.finish(box);
    return;
  }
  std::size_t const steps = kept.plan.order.steps.size();
  if (whole) kept.reaches.reset(steps);
  std::size_t current = steps;
  detail::walk_listed_steps(f, kept.plan, [&] {
    if (current < steps) kept.reaches.end(current);
    current = kept.steps.next_due();
    if (current < steps) f.report_reach(kept.reaches.begin(current));
    return current;
  });
  kept.steps.finish(box);
}

}  // namespace zeph
