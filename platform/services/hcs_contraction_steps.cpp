// The toolkit's contraction steps: propagation, the contraction test,
// exclusion of slabs and folding of deltas.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include "api/delta_bound.hpp"
#include "api/kelp_table.hpp"
#include "api/work_node.hpp"
#include "platform/core/same_bounds.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/interval_propagation.hpp"
#include "platform/services/problem_session.hpp"

namespace zeph_hcs {

namespace {

// The new volume over the old one, from their logarithms.
double volume_ratio(double old_log, double new_log) {
  if (new_log == old_log || old_log == -std::numeric_limits<double>::infinity()) return 1.0;
  if (old_log == std::numeric_limits<double>::infinity()) return 0.0;
  return std::exp(new_log - old_log);
}

// How many of the widest ranges exclusion_box tries, and the part of a
// range one slab takes.
constexpr std::size_t exclusion_variables = 4;
constexpr double slab_part = 0.25;
// The sweeps' worth of projections a slab's propagation may make. A slab
// whose propagation proves it empty mostly does so within a few; with the
// full 50 the step took more than half of a zephos pass on the chain of 100
// variables, where the changes of a slab travel the whole chain. Stopping
// early cuts nothing it should not: only a proof cuts a slab off.
constexpr int slab_sweeps = 4;

}  // namespace

void constraint_propagation(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  zeph::work_node& wn = *node;
  if (wn.infeasible || stop_requested(params)) return;
  zeph::model const& m = model_of(wn);
  std::vector<zeph::interval> ranges = wn.ranges;
  cap_objective(m, ranges, best_verified_value(wn));
  double const old_log = wn.log_volume;
  zeph::interval_propagation const& propagation = zeph::kept_propagation(m);
  if (!propagation.run(ranges, budget_end(params), interrupt_noted)) {
    mark_infeasible(wn);
    wn.second_factor = 0.0;
    return;
  }
  ranges.resize(wn.ranges.size());
  // The run changes no range outside its reach.
  std::vector<unsigned> const& reach = propagation.reach();
  auto const same = [&](unsigned k) { return k >= ranges.size() || zeph::same_bounds(ranges[k], wn.ranges[k]); };
  if (std::all_of(reach.begin(), reach.end(), same)) return;
  narrow_to(wn, ranges, reach);
  wn.second_factor *= volume_ratio(old_log, wn.log_volume);
}

bool good_contraction(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  zeph::work_node& wn = *node;
  step_memory& mem = session_of(wn).steps;
  count_on_box(mem, wn.node_id);
  bool const lp_narrowed = std::exchange(mem.lp_narrowed, false);
  if (wn.infeasible || stop_requested(params)) return false;
  if (++mem.contraction_rounds >= max_contraction_rounds) return false;
  return wn.second_factor <= contraction_factor || lp_narrowed;
}

void exclusion_box(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  zeph::work_node& wn = *node;
  double const best = best_verified_value(wn);
  if (wn.infeasible || stop_requested(params) || !(best < std::numeric_limits<double>::infinity())) return;
  zeph::model const& m = model_of(wn);
  std::vector<unsigned> nodes;
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(zeph::ex_original) && std::isfinite(wn.ranges.at(m.var(j)->node_num).width()))
      nodes.push_back(m.var(j)->node_num);
  std::sort(nodes.begin(), nodes.end(),
            [&](unsigned a, unsigned b) { return wn.ranges[a].width() > wn.ranges[b].width(); });
  if (nodes.size() > exclusion_variables) nodes.resize(exclusion_variables);
  zeph::interval_propagation const& propagation = zeph::kept_propagation(m, slab_sweeps);
  std::vector<zeph::interval> box = wn.ranges;
  // The box was propagated before this step: a slab differs from it in its
  // own range, the objective's cap and the slabs cut off so far, so only the
  // constraints those reach are projected again.
  std::vector<unsigned> changed;
  if (m.objective_factor() != 0 && !m.objective().empty()) changed.push_back(m.objective()->node_num);
  // A slab is cut off only when its propagation ends with a proof; one
  // stopped by the budget proves nothing and cuts nothing.
  for (unsigned const k : nodes) {
    changed.push_back(k);
    if (stop_requested(params)) break;
    for (bool const low_end : {true, false}) {
      zeph::interval const r = box[k];
      if (!(r.width() > 0.0)) break;
      double const cut = low_end ? r.inf() + slab_part * (r.sup() - r.inf()) : r.sup() - slab_part * (r.sup() - r.inf());
      std::vector<zeph::interval> slab = box;
      slab[k] = low_end ? zeph::interval(r.inf(), cut) : zeph::interval(cut, r.sup());
      cap_objective(m, slab, best);
      // The slab holds no feasible point of value at most best: cut it off.
      if (!propagation.run_from(slab, changed, budget_end(params), interrupt_noted))
        box[k] = low_end ? zeph::interval(cut, r.sup()) : zeph::interval(r.inf(), cut);
    }
    if (zeph::same_bounds(box[k], wn.ranges[k])) changed.pop_back();
  }
  if (!zeph::same_bounds(box, wn.ranges)) narrow_to(wn, box);
}

void delta_compress(hcs_parameters const&, gptr<zeph::work_node>& node, gptr<kelp::database>&) {
  zeph::work_node& wn = *node;
  std::vector<unsigned long long> const fresh(wn.deltanew_it, wn.applied.end());
  if (fresh.size() < 2) return;
  // Only bound deltas fold into one, and only when each can be undone.
  for (unsigned long long const id : fresh) {
    auto const u = wn.undeltas.find(id);
    if (dynamic_cast<zeph::bound_delta const*>(&wn.get_delta(id)) == nullptr || u == wn.undeltas.end() ||
        u->second.empty())
      return;
  }
  std::vector<zeph::interval> const now = wn.ranges;
  for (auto id = fresh.rbegin(); id != fresh.rend(); ++id) {
    wn.undeltas.at(*id)->unapply(wn, *id);
    wn.undeltas.erase(*id);
  }
  bool const first = wn.deltanew_it == wn.applied.begin();
  auto const before = first ? wn.applied.end() : std::prev(wn.deltanew_it);
  wn.applied.erase(wn.deltanew_it, wn.applied.end());
  // The folded deltas are nobody's any more: their rows, each a copy of the
  // box, would stay in the table until the problem ends.
  for (unsigned long long const id : fresh)
    if (std::find(wn.applied.begin(), wn.applied.end(), id) == wn.applied.end()) wn.delta_table->remove(id);
  narrow_to(wn, now);
  wn.deltanew_it = first ? wn.applied.begin() : std::next(before);
}

}  // namespace zeph_hcs
