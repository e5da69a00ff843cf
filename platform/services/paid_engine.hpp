#pragma once

#include <span>
#include <vector>

#include "api/inference_engine.hpp"
#include "api/statistic_info.hpp"
#include "api/work_node.hpp"
#include "platform/services/interval_propagation.hpp"

namespace zeph_im {

// Per-node record of what propagation achieved.
class paid_statistics : public zeph::statistic_info {
 public:
  explicit paid_statistics(unsigned nodes);

  // Makes this the record of the one call that took the ranges from before
  // to after, and adds that call to total (the same for every call), in
  // work proportional to the nodes changed (which changed lists, in any
  // order; the others kept their ranges bit for bit) and to those the last
  // call narrowed.
  void record_call(const std::vector<zeph::interval>& before, const std::vector<zeph::interval>& after,
                   std::span<const unsigned> changed, paid_statistics& total);

  std::vector<double> narrowings;  // calls in which the node's range shrank
  std::vector<double> reduction;   // summed relative shrink of the node's range
  std::vector<double> last_ratio;  // width after / width before in the last call

 private:
  std::vector<unsigned> written_;  // the nodes the last call narrowed
};

// The propagation engine "paid". Service "improve bounds" (entry
// "propagator type", int, 0 = forward-backward propagation on the graph, the
// only one there is): code 1 with no delta when the box provably holds no
// feasible point whose objective lies in the objective node's range; code 0
// with one bound delta of the nodes it narrowed otherwise (it may list none).
class paid_engine : public zeph::inference_engine {
 public:
  explicit paid_engine(gptr<zeph::work_node> const& node);
  ~paid_engine() override;

  zeph::ie_return_type infer(zeph::control_data const& data) override;
  // The nodes a call may narrow, in ascending order (see
  // interval_propagation::reach): every other range it leaves as it was.
  const std::vector<unsigned>& reach() const;
  zeph::statistic_info last_call_stat() override { return last_stats; }
  zeph::statistic_info cumulative_stat() override { return cumulative_stats; }

  // Releases the working data of the last call; safe to call any number of
  // times. There is none: the propagation is the thread's kept one
  // (kept_propagation).
  void free_parms();

  // The most forward-backward sweeps of one call; by default the sweeps go
  // on until no range shrinks noticeably.
  int sweep_limit = zeph::interval_propagation::max_sweeps;
  int propagator = 0;     // the propagator type of the last call
  int last_code = -1;     // the code of the last answer; -1 before any call
  paid_statistics last_stats;
  paid_statistics cumulative_stats;

 private:
  const zeph::model& bound_model() const;

  std::vector<zeph::interval> ranges_;  // the last call's ranges, kept for their room
};

}  // namespace zeph_im
