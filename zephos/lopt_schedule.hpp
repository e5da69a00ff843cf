#pragma once
// When the main loop runs the local optimizer on the box under work. One
// local optimization can cost as much as many passes, so it runs only where
// it can pay: from a box that may hold a better point than the best
// certified one, away from the best point found, and on a back-off counted
// in passes. Counting passes, not processor time, makes the schedule (and
// so the course of the search) the same in every run of the same file.

#include <limits>
#include <optional>
#include <vector>

#include "zephos/strategy_parameters.hpp"

namespace zeph {
class work_node;
}

// What one run of the local optimizer found, as the search sees it once
// the point it ended at has been recorded (and its verification tried).
struct lopt_outcome {
  // Whether the best certified value fell.
  bool certified_better = false;
  // The objective value of the feasible point the run ended at; none when
  // it ended at no such point or at one no better than the best certified.
  std::optional<double> end_value;
  // Whether a certified point is known after the run.
  bool certified_known = false;
  // Whether the run ended at a feasible point no better than the best
  // certified one (so with no end_value).
  bool ended_no_better = false;
};

class lopt_schedule {
 public:
  // The longest wait, in passes, between two runs when "-k" is not given.
  // Once the runs stop finding better points they add at most one run per
  // longest_wait passes: on the generated model of 100 variables a run
  // costs about ten passes, so a few per cent of the search. A problem
  // whose first local optimum is not the global one still gets its next
  // runs early (ex14_2_7 finds its global point on its second run).
  static constexpr unsigned longest_wait = 256;
  // The factor of the wait after a run that ends at a point no better than
  // one known: a run on a small model costs as much as a few hundred passes
  // (ex8_1_7: some 20,000 double evaluations against some 100 for a pass),
  // so doubling the wait from one pass would still spend most of the first
  // few hundred passes in runs that find the same points again.
  static constexpr unsigned repeat_growth = 4;

  // best_known: the objective value of the best point known before the
  // first run (the pre-phase's), which a run must beat to pay.
  explicit lopt_schedule(strategy_parameters const& params,
                         double best_known = std::numeric_limits<double>::infinity());

  // Whether the local optimizer runs on pass number pass (counted from 1)
  // over the box of node: with "-k N" on every N-th pass (never for 0);
  // otherwise when the wait after the last run is over, the box's objective
  // lower bound lies below the best certified value (or none is known) and
  // the box does not hold the best point the search has found (a run from
  // there would most likely end on it again).
  bool due(unsigned pass, zeph::work_node const& node) const;
  // Records a run that due allowed on pass number pass and what it found.
  // A run pays when it certifies a better point or ends at a new point:
  // while no point is certified, one better than every point known before
  // it (best_known and the earlier ends); once one is, one where no earlier
  // run ended (an earlier end that could not be certified is no upper
  // bound, and a run ending elsewhere below the certified value may give
  // the point that is: ex5_4_2 closes its enclosure only so). The next run
  // may then come on the next pass. A run that ends at no feasible point
  // says little about the next box and start: the wait doubles (1, 2, 4,
  // ... passes, up to longest_wait), so that the runs keep trying while no
  // point is certified (ex8_5_3 certifies its first point on the search's
  // second run). A run that ends where an earlier one ended (the same local
  // optimum, or while none is certified one no better) or at a feasible
  // point no better than the best certified has found a known basin, or a
  // worse one: the wait is multiplied by repeat_growth before it is taken
  // (4, 16, 64, ... passes). On the chain of 10^5 variables, where a run
  // costs about as much as a pass, three runs in its first ten passes all
  // ended above the pre-phase's certified point on doubling waits, a fifth
  // of the search. Without the growth the runs would go on every pass:
  // a model whose points resist verification (ex8_1_7: an equality written
  // as two inequalities) spent four fifths of its search in runs that found
  // no better point than the pre-phase's, and ex9_2_2, once its point was
  // certified, ran on every second pass to the same uncertified point
  // below it, three fifths of its search.
  void ran(unsigned pass, lopt_outcome const& outcome);

 private:
  strategy_parameters const& params_;
  // The wait after the next run that reports no end point (one that ends
  // at a known point multiplies it by repeat_growth first).
  unsigned wait_ = 1;
  // The first pass that may run the local optimizer.
  unsigned next_ = 1;
  // The objective values of the points the runs ended at (and of the best
  // point known before the first run), each once: a few local optima.
  std::vector<double> ends_;
};

// How many times the pre-phase runs the local optimizer again from random
// points while the runs end at no feasible point, on a model of
// variables variables: one per variable but at least least, and within a
// budget of retry_work variables over all retries. A run's cost grows with
// the model, so n runs of a model of 10^5 variables would take minutes
// where the search could be finding points instead. Counted, not timed, so
// that the pre-phase takes the same course in every run.
inline constexpr unsigned retry_work = 100000;
unsigned pre_phase_retries(unsigned variables, unsigned least);
