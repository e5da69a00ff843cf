#include "engines/brindle/constraint_enclosures.hpp"

#include <cstdint>

#include "api/evaluators/flat_walk.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"

namespace zeph_im {

namespace {

// The walk below all constraints of one model, with the box its results
// were computed for (empty while they are not those of a whole box).
struct kept_walk {
  zeph::model const* model = nullptr;
  std::uint64_t version = 0;
  zeph::flat_plan<zeph::interval> plan;
  std::vector<zeph::interval> box;
  std::vector<char> redo;  // per step, this walk
};

bool same_range(zeph::interval const& a, zeph::interval const& b) { return a.lo == b.lo && a.hi == b.hi; }

}  // namespace

std::vector<zeph::interval> constraint_enclosures(zeph::model const& m, std::vector<zeph::interval> const& box) {
  std::vector<zeph::model::walker> const& constraints = m.constraints();
  unsigned const nvars = m.number_of_variables();
  zeph::variable_indicator all(static_cast<int>(nvars));
  all.set(0, static_cast<int>(nvars));
  zeph::interval_eval eval(box, nullptr, m, &all, false);

  thread_local kept_walk kept;
  if (kept.model != &m || kept.version != m.graph_version()) {
    std::vector<zeph::expression_node const*> starts;
    for (zeph::model::walker const& c : constraints) starts.push_back(&*c);
    kept.plan = {};
    kept.plan.order = zeph::flat_order_builder(m).build(starts, &zeph::interval_eval::computes_flat);
    kept.model = &m;
    kept.version = m.graph_version();
    kept.box.clear();
  }
  zeph::flat_order const& order = kept.plan.order;
  if (!zeph::detail::walkable(kept.plan, box.size())) return zeph::walk_each_root(constraints, eval);

  // The box of the kept results, taken out while the walk runs: a walk cut
  // short leaves results that belong to no whole box.
  std::vector<zeph::interval> const last = std::move(kept.box);
  kept.box.clear();
  bool const whole = last.size() != box.size();
  // A step is enclosed again when it reads a range that changed (a linear
  // form always), or one of its inputs was.
  kept.redo.assign(order.steps.size(), 0);
  auto const redo = [&](std::size_t i) {
    zeph::flat_order::step const& s = order.steps[i];
    bool again = whole;
    switch (s.kind) {
      case zeph::flat_order::step_kind::in_place:
        again = true;
        break;
      case zeph::flat_order::step_kind::leaf:
        if (s.node->function_type == zeph::EXPRINFO_VARIABLE) {
          auto const v = static_cast<std::size_t>(s.node->params.nn());
          again = again || !same_range(box[v], last[v]);
        }
        break;
      case zeph::flat_order::step_kind::combine:
        for (unsigned k = 0; k < s.node->n_children && !again; ++k)
          again = kept.redo[order.inputs[s.first_input + k]] != 0;
        break;
    }
    kept.redo[i] = again ? 1 : 0;
    return again;
  };
  zeph::detail::walk_steps_where(eval, kept.plan, redo);
  kept.box = box;

  std::vector<zeph::interval> out;
  out.reserve(order.root_results.size());
  for (unsigned place : order.root_results) out.push_back(kept.plan.results[place]);
  return out;
}

}  // namespace zeph_im
