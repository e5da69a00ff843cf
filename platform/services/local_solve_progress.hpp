#pragma once
// Whether a local solve still gets anywhere, judged from the quantities its
// iterations report. On a model with kinks (max, min, abs) or with bounds
// a few units apart at 2^53, the solver can go on for its whole iteration
// limit, and so for the search's whole time budget, at steps that change
// its values in the last digits or that cycle between the same points: a
// solve that has not improved any of them by a relative margin over a
// window of iterations is ended.

namespace zeph {

class local_solve_progress {
 public:
  // Iterations in a row without progress that end a solve. Where the
  // solver converges it improves one quantity at least every few
  // iterations (its own acceptable-point test waits 15).
  static constexpr unsigned window = 30;
  // The least relative improvement of a quantity that counts as progress:
  // a change in the last few digits of a double is none.
  static constexpr double margin = 1e-6;

  // Records one iteration's objective, constraint violation, dual
  // infeasibility and barrier parameter; true while the solve is to go on.
  // restoring: the iteration is one of the solver's restoration phase,
  // whose quantities are compared with that phase's own best (a solve that
  // gets nowhere may go in and out of it every few iterations).
  bool goes_on(bool restoring, double objective, double primal, double dual, double barrier);

 private:
  struct best_so_far {
    bool set = false;
    double value = 0.0;
    // Whether v is below the best so far by the margin (the first value
    // is not); it becomes the best then.
    bool improved_by(double v);
  };
  struct phase_best {
    best_so_far objective, primal, dual, barrier;
  };
  unsigned idle_ = 0;
  phase_best regular_, restoration_;
};

}  // namespace zeph
