// "constraint_propagation": narrows the box with the outside propagation
// engine, on a scratch node whose objective is capped by the best value
// known so far.

#include <memory>

#include "api/delta_bound.hpp"
#include "api/work_node.hpp"
#include "platform/services/paid_engine.hpp"
#include "quistor/quistor_eval.hpp"

namespace zeph_im {

namespace {

bool same(zeph::interval const& a, zeph::interval const& b) {
  if (a.is_empty() || b.is_empty()) return a.is_empty() && b.is_empty();
  return a.lo == b.lo && a.hi == b.hi;
}

bool proper_subinterval(zeph::interval const& w, zeph::interval const& r) {
  return w.lo >= r.lo && w.hi <= r.hi && (w.lo > r.lo || w.hi < r.hi);
}

// Applies the deltas straight to the node: registering them would leave
// them in the problem's delta table.
void apply_all(zeph::ie_return_type const& answer, zeph::work_node& node) {
  for (zeph::delta const& d : answer.deltas) zeph::apply_for_good(*d, node);
}

}  // namespace

zeph::work_node& qix_engine::propagation_node() {
  if (!propagator_ || propagator_model_ != model) {
    propagator_.reset();
    propagator_ = std::make_unique<kept_propagator>(scratch_node());
    propagator_model_ = model;
  } else {
    // What a call's deltas change in the scratch node: its ranges and its
    // infeasible flag.
    propagator_->node->ranges = *node_ranges;
    propagator_->node->infeasible = false;
  }
  return *propagator_->node;
}

void qix_engine::constraint_propagation(zeph::control_data const& data,
                                        zeph::ie_return_type& answer) {
  bool full = false;
  data.assign("full_prop", full, false);
  zeph::work_node* const copy = &propagation_node();
  const double fmin = bound_node().global_info("fmin").nd();
  const bool has_objective = !model->objective().empty();
  const unsigned o = has_objective ? model->objective()->node_num : 0;
  if (has_objective) copy->ranges[o] = interval(copy->ranges[o].lo, fmin);

  paid_engine& propagator = propagator_->engine;
  zeph::control_data request;
  request.service("improve bounds");
  request.set("propagator type", zeph::basic_alltype(0));
  const zeph::ie_return_type result = propagator.infer(request);
  answer.state = result.state;
  answer.code = result.code;
  if (result.code != 1) {
    apply_all(result, *copy);
    std::vector<unsigned> nodes;
    box_type listed;
    // A full answer is the scratch node's ranges with the variables widened
    // and the objective as it was; they are made in place, since the next
    // call copies the box in again.
    box_type& all = copy->ranges;
    bool changed = false;
    for (int i = 0; i < n; ++i) {
      const unsigned k = var_node(i);
      interval const& w = copy->ranges[k];
      interval const& r = (*node_ranges)[k];
      const interval widened(w.lo, w.hi + 0.01 * w.width());
      if (full) {
        all[k] = interval(widened).intersectwith(r);
        changed = changed || !same(all[k], r);
      } else if (proper_subinterval(widened, r) || (widened.is_empty() && !r.is_empty())) {
        nodes.push_back(k);
        listed.push_back(widened);
      }
    }
    if (full) {
      if (has_objective) all[o] = (*node_ranges)[o];
      // The nodes whose range differs, all among those the propagation can
      // narrow (the variables among them): applied, it leaves the box as the
      // delta of every node would, and its undo record keeps those alone.
      answer.add(zeph::delta(std::make_unique<zeph::bound_delta>(
                     zeph::narrowing_delta(*node_ranges, all, propagator.reach()))),
                 1.0);
    } else if (!nodes.empty()) {
      changed = true;
      answer.add(zeph::delta(std::make_unique<zeph::bound_delta>(nodes, listed)), 1.0);
    }
    answer.information.sinsert("box_changed", zeph::basic_alltype(changed), false);
  }
  propagator.free_parms();
}

}  // namespace zeph_im
