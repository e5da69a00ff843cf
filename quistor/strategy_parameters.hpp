#pragma once
// The parameter record of quistor: the toolkit's record plus the program's
// switches and value options. One record lives in main for the whole run.

#include "platform/services/hcs_parameters.hpp"
#include "platform/services/search_gap.hpp"

class strategy_parameters : public zeph_hcs::hcs_parameters {
 public:
  // How the objective and its derivatives are enclosed.
  struct eval_settings {
    // Order of the centered forms (1, 2 or 3).
    int ho_cf = 1;
    // Gradient mode: 0 forward, 1 backward, 2 on the KJ graph.
    int geval_mode = 0;
    // Improve the gradient by forward Hessian-vector products.
    bool grad_hev_prod = false;
    // Hessian mode: 0 Hessian-vector products, 1 gradients on the KJ graph.
    int heval_mode = 0;
    // Whether the problem's objective gets interval gradients and Hessians
    // at all: off when no evaluator can differentiate it.
    bool gradient = true;
    bool hessian = true;
  };
  // How the search runs.
  struct strat_settings {
    // Constraint propagation: 0 never, 1 first box, 2 first box fully,
    // 3 every box, 4 every box fully.
    int cp = 0;
    // Local optimization from each new best point.
    bool locopt = false;
    // Every box narrowed by the LP bounds of its linear relaxation.
    bool linrel = true;
    // The time budget of each problem file in seconds, fractions included:
    // it starts when the file's run starts and becomes the toolkit's budget
    // for that file (0: no limit).
    double time_limit = 600;
    // The search ends once the certified enclosure is this narrow.
    zeph_hcs::search_gap gap;
  };

  bool mainloop = true;
  bool solreport = true;
  eval_settings eval;
  strat_settings strat;
};
