#pragma once
// A deterministic back-off of a step that seldom pays where it failed just
// before: after each failure in a row past a few free ones the next few
// chances are passed over, twice as many as after the failure before, up to
// a cap, and a success gives the step every chance again. The schedule
// counts chances, never time, so a run's course does not depend on the
// machine's load. Passing a chance over only leaves work undone: what the
// step would have proved is never claimed.
//
// Its users: quistor's point proofs tried at box centres (on a model with
// equalities a centre's proof is a Newton solve and a Krawczyk test, and
// away from the solution set it nearly always fails: tens of thousands of
// attempts for a handful of points), and in both programs the contraction
// of a box by the LP bounds over its linear relaxation (most of a box's
// cost, and on many models it narrows nothing box after box).

#include <algorithm>

namespace zeph_im {

class failure_backoff {
 public:
  // A run of fewer than free_failures failures passes nothing over; past
  // free_failures + doublings failures in a row the gap stops growing at
  // 2^(doublings + 1) - 1 chances.
  constexpr failure_backoff(unsigned free_failures, unsigned doublings)
      : free_failures_(free_failures), longest_gap_((1u << (doublings + 1)) - 1) {}

  // Counts one chance; true when the step is to be tried on it.
  bool due() {
    if (skip_left_ == 0) return true;
    --skip_left_;
    return false;
  }
  // The outcome of the step last tried. A try that costs the work of many
  // chances lets the gaps go on doubling up to worth chances, past the
  // usual cap: with the cap alone, a step a hundred times the cost of a
  // chance that never pays would still take most of the work.
  void failed(unsigned worth = 0) {
    if (failures_ < free_failures_ + most_doublings) ++failures_;
    if (failures_ < free_failures_) {
      skip_left_ = 0;
      return;
    }
    unsigned const doubled = (1u << (failures_ - free_failures_ + 1)) - 1;
    skip_left_ = std::min(doubled, std::max(longest_gap_, worth));
  }
  void succeeded() { failures_ = skip_left_ = 0; }
  // The failures since the last success, counted up to free_failures + 30.
  unsigned failures_in_a_row() const { return failures_; }

 private:
  // Gaps stay below 2^31 chances.
  static constexpr unsigned most_doublings = 30;
  unsigned free_failures_;
  unsigned longest_gap_;
  unsigned failures_ = 0;
  unsigned skip_left_ = 0;
};

}  // namespace zeph_im
