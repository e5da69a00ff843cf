#include "platform/services/paid_engine.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>

#include "api/delta_bound.hpp"
#include "api/exceptions.hpp"
#include "platform/services/hcs_interrupt.hpp"

namespace zeph_im {

namespace {

unsigned node_count(gptr<zeph::work_node> const& node) {
  return static_cast<unsigned>(node->ranges.size());
}

}  // namespace

paid_statistics::paid_statistics(unsigned nodes)
    : zeph::statistic_info(1.0, 0), narrowings(nodes, 0.0), reduction(nodes, 0.0), last_ratio(nodes, 1.0) {}

void paid_statistics::record_call(const std::vector<zeph::interval>& before, const std::vector<zeph::interval>& after,
                                  std::span<const unsigned> changed, paid_statistics& total) {
  calls = 1;
  ++total.calls;
  // A node whose range did not change has the entries of a call that
  // narrows nothing; only those the last call wrote differ from them.
  for (unsigned k : written_) {
    narrowings[k] = 0.0;
    reduction[k] = 0.0;
    total.last_ratio[k] = last_ratio[k] = 1.0;
  }
  written_.clear();
  const std::size_t n = std::min({before.size(), after.size(), narrowings.size(), total.narrowings.size()});
  for (unsigned k : changed) {
    if (k >= n) continue;
    const double w0 = before[k].sup() - before[k].inf();
    const double w1 = after[k].is_empty() ? 0.0 : after[k].sup() - after[k].inf();
    const double ratio = w0 > 0.0 && w1 < w0 ? w1 / w0 : 1.0;
    if (ratio == 1.0) continue;
    written_.push_back(k);
    total.last_ratio[k] = last_ratio[k] = ratio;
    narrowings[k] = 1.0;
    reduction[k] = 1.0 - ratio;
    total.narrowings[k] += 1.0;
    total.reduction[k] += 1.0 - ratio;
  }
}

paid_engine::paid_engine(gptr<zeph::work_node> const& node)
    : zeph::inference_engine(node, "paid"), last_stats(node_count(node)), cumulative_stats(node_count(node)) {}

paid_engine::~paid_engine() { free_parms(); }

void paid_engine::free_parms() {}

const zeph::model& paid_engine::bound_model() const {
  const zeph::work_node& node = **wnode;
  if (!node.model_handle || !node.model_handle->get_local_copy())
    throw zeph::inference_engine_exception("paid: the work node has no model!");
  return *node.model_handle->get_local_copy();
}

const std::vector<unsigned>& paid_engine::reach() const {
  return zeph::kept_propagation(bound_model(), sweep_limit).reach();
}

zeph::ie_return_type paid_engine::infer(zeph::control_data const& data) {
  if (!data.check_service("improve bounds")) throw zeph::inference_engine_exception("paid: unknown service!");
  data.assign("propagator type", propagator, 0);
  if (propagator != 0) throw zeph::inference_engine_exception("paid: unknown propagator type!");

  const zeph::work_node& node = **wnode;
  const zeph::model& m = bound_model();
  // The node's ranges are copied into room kept from call to call: a
  // graph's ranges are too many for the allocator's quick lists.
  std::vector<zeph::interval>& ranges = ranges_;
  ranges = node.ranges;
  // Stopped by a limit, the propagation keeps what it narrowed so far.
  const zeph::interval_propagation& propagation = zeph::kept_propagation(m, sweep_limit);
  const bool feasible = propagation.run(ranges, 0, zeph_hcs::interrupt_noted);
  ranges.resize(node.ranges.size());
  // Only the nodes it narrowed, looked for among those it can narrow:
  // applying the delta and recording the call then cost what changed, not
  // the whole graph, and no undo record holds the whole box.
  auto narrowed =
      std::make_unique<zeph::bound_delta>(zeph::narrowing_delta(node.ranges, ranges, propagation.reach()));
  last_stats.record_call(node.ranges, ranges, narrowed->indices, cumulative_stats);

  zeph::ie_return_type answer;
  if (feasible) {
    answer.add(zeph::delta(std::move(narrowed)), 1.0);
  } else {
    answer.state = "box is infeasible";
    answer.code = 1;
  }
  last_code = answer.code;
  return answer;
}

}  // namespace zeph_im
