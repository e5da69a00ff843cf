#pragma once
// How many variables' bound LPs one linear solve step may run. Each LP over
// a relaxation of n variables costs O(n) however few its pivots, so bounding
// every variable of a large box makes a pass grow as n^2 while the rest of
// the pass grows as n. The step's LPs may take a share of the time the rest
// of the search took since the step last ended, and always the LPs of a
// fixed number of variables (which covers a small model whole); the next
// step starts where this one stopped, so that every variable gets its turn
// over the passes. Leaving an LP out proves nothing and claims nothing.
// The clock is read only where it can decide something: a model with no
// more variables than the fixed number never reads it (its LPs all run, and
// its search takes the same course in every run), and a larger one reads it
// only before an LP past the fixed number. A read costs two system calls,
// on a small model as much as a few of its LPs.

#include <cstddef>

namespace zeph_hcs {

class bound_lp_budget {
 public:
  // share: the LPs' time over the rest of the pass; floor: the variables
  // whose LPs run in any case. At an equal share the LPs doubled a large
  // model's pass (on the chain of 10^5 variables they took two fifths of
  // ten passes and narrowed no bound that lifted the objective's): a
  // quarter still gives every variable its turn, in four times the passes.
  explicit bound_lp_budget(double share = 0.25, std::size_t floor = 64) : share_(share), floor_(floor) {}

  // The processor time in seconds, read when needed.
  using clock = double (*)();

  // Starts a step over variables variables at the time now answers;
  // answers the variable the step's LPs start from.
  std::size_t start(clock now, std::size_t variables);
  // Whether a further variable's LPs may run at the time now answers, after
  // done variables' LPs in this step.
  bool allows(clock now, std::size_t done) const;
  // The step ended at the time now answers; the next one starts from
  // variable next (wrapped around).
  void finish(clock now, std::size_t next);

 private:
  double share_;
  std::size_t floor_;
  double started_ = 0.0;
  double allowed_ = 0.0;     // seconds this step's LPs may take
  double last_end_ = -1.0;   // when the last step ended; < 0: none yet
  std::size_t next_ = 0;     // the variable the next step starts from
  std::size_t variables_ = 0;

  // Whether this step's variables are more than the fixed number, so that
  // time decides how many of their LPs run.
  bool timed() const { return variables_ > floor_; }
};

}  // namespace zeph_hcs
