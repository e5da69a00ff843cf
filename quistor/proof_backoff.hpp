#pragma once
// A deterministic back-off of the point proofs tried at box centres.
//
// On a model with equalities a centre's proof is a Newton solve and a
// Krawczyk test, and away from the solution set it nearly always fails
// (tens of thousands of attempts for a handful of points): after each
// failure in a row the next few centres are passed over, twice as many as
// after the failure before, up to a cap, and a success tries every centre
// again. The schedule counts attempts, never time, so a run's course does
// not depend on the machine's load. Passing a centre over only leaves a
// point unproved: no box is dropped for it.

namespace zeph_im {

class proof_backoff {
 public:
  // Counts one centre; true when its proof is to be tried.
  bool due() {
    if (skip_left_ == 0) return true;
    --skip_left_;
    return false;
  }
  // The outcome of the proof last tried.
  void failed() {
    if (failures_ < longest_run) ++failures_;
    skip_left_ = failures_ < free_failures ? 0u : (1u << (failures_ - free_failures + 1)) - 1;
  }
  void succeeded() { failures_ = skip_left_ = 0; }

 private:
  // A run of fewer failures than this passes no centre over.
  static constexpr unsigned free_failures = 4;
  // Past this many failures in a row the gap stops growing: 63 centres.
  static constexpr unsigned longest_run = free_failures + 5;
  unsigned failures_ = 0;
  unsigned skip_left_ = 0;
};

}  // namespace zeph_im
