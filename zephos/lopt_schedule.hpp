#pragma once
// When the main loop runs the local optimizer on the box under work. One
// local optimization costs thousands of model evaluations while the rest of
// a pass costs tens, so it runs only where it can pay.

#include "api/handles.hpp"
#include "zephos/strategy_parameters.hpp"

namespace zeph {
class work_node;
}

class lopt_schedule {
 public:
  // Passes per local optimization when "-k" is not given: the search earns
  // one run per this many passes and spends it on the next box that may
  // hold a better point.
  static constexpr unsigned default_passes_per_run = 50;

  explicit lopt_schedule(strategy_parameters const& params) : params_(params) {}

  // Whether the local optimizer runs on pass number pass (counted from 1)
  // over the box of node: with "-k N" on every N-th pass (never for 0);
  // otherwise when a run is earned and the box's objective lower bound lies
  // below the best certified value (or none is known yet).
  bool due(unsigned pass, zeph::work_node const& node);

 private:
  strategy_parameters const& params_;
  // Passes since the last run, counted up to the period only: a stretch of
  // hopeless boxes earns one run, not a burst of them. The first pass may run.
  unsigned waited_ = default_passes_per_run;
};
