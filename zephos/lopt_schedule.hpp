#pragma once
// When the main loop runs the local optimizer on the box under work. One
// local optimization can cost as much as hundreds of passes, so it runs only
// where it can pay: from a box that may hold a better point than the best
// certified one, away from the best point found, and only while the local
// optimizer has taken at most a share of the search's processor time.

#include <functional>

#include "zephos/strategy_parameters.hpp"

namespace zeph {
class work_node;
}

class lopt_schedule {
 public:
  // The local optimizer's most share of the search's processor time when
  // "-k" is not given: a pass then costs at most 1 / (1 - share) times what
  // it costs without it. With a quarter, the second run came too late on
  // problems whose first local optimum is not the global one (ex14_2_7
  // ended at the time limit in 3 runs of 8; with half it ends on its second
  // pass in each).
  static constexpr double time_share = 1.0 / 2.0;

  // clock: processor seconds (std::clock by default; tests give their own).
  explicit lopt_schedule(strategy_parameters const& params, std::function<double()> clock = {});

  // Whether the local optimizer runs on pass number pass (counted from 1)
  // over the box of node: with "-k N" on every N-th pass (never for 0);
  // otherwise when the box's objective lower bound lies below the best
  // certified value (or none is known), the box does not hold the best point
  // the search has found (a run from there would most likely end on it
  // again), and the runs so far took at most time_share of the search.
  bool due(unsigned pass, zeph::work_node const& node);
  // Marks the start and the end of a run that due allowed.
  void started();
  void finished();

 private:
  strategy_parameters const& params_;
  std::function<double()> clock_;
  double search_start_;
  double run_start_ = 0.0;
  double spent_ = 0.0;
};
