#pragma once
// When the main loop runs the local optimizer on the box under work. One
// local optimization can cost as much as many passes, so it runs only where
// it can pay: from a box that may hold a better point than the best
// certified one, away from the best point found, and on a back-off counted
// in passes. Counting passes, not processor time, makes the schedule (and
// so the course of the search) the same in every run of the same file.

#include "zephos/strategy_parameters.hpp"

namespace zeph {
class work_node;
}

class lopt_schedule {
 public:
  // The longest wait, in passes, between two runs when "-k" is not given.
  // Once the runs stop finding better points they add at most one run per
  // longest_wait passes: on the generated model of 100 variables a run
  // costs about ten passes, so a few per cent of the search. A problem
  // whose first local optimum is not the global one still gets its next
  // runs early (ex14_2_7 finds its global point on its second run).
  static constexpr unsigned longest_wait = 256;

  explicit lopt_schedule(strategy_parameters const& params);

  // Whether the local optimizer runs on pass number pass (counted from 1)
  // over the box of node: with "-k N" on every N-th pass (never for 0);
  // otherwise when the wait after the last run is over, the box's objective
  // lower bound lies below the best certified value (or none is known) and
  // the box does not hold the best point the search has found (a run from
  // there would most likely end on it again).
  bool due(unsigned pass, zeph::work_node const& node) const;
  // Records a run that due allowed on pass number pass and whether it found
  // a better point: the next run may come on the next pass after a run that
  // found one or after the first run that found none; each further run in
  // a row that finds none doubles the wait (up to longest_wait).
  void ran(unsigned pass, bool found);

 private:
  strategy_parameters const& params_;
  // The wait after the next run that finds no better point.
  unsigned wait_ = 1;
  // The first pass that may run the local optimizer.
  unsigned next_ = 1;
};

// How many times the pre-phase runs the local optimizer again from random
// points while no run has found a better feasible point, on a model of
// variables variables: one per variable but at least least, and within a
// budget of retry_work variables over all retries. A run's cost grows with
// the model, so n runs of a model of 10^5 variables would take minutes
// where the search could be finding points instead. Counted, not timed, so
// that the pre-phase takes the same course in every run.
inline constexpr unsigned retry_work = 100000;
unsigned pre_phase_retries(unsigned variables, unsigned least);
