#pragma once
// A double evaluator of a list of roots, kept for the next use of the same
// roots. The point proofs set one up for every point they try (two a box
// on a small model), and laying out the rows' graph and the orders of their
// gradients cost more than the evaluations themselves.

#include <memory>
#include <vector>

#include "platform/core/model.hpp"
#include "platform/services/double_eval.hpp"

namespace zeph {

// The evaluator of roots over m, kept per thread, model and graph version;
// while one use holds it, another use of the same roots gets one of its
// own. A use must evaluate at its point before it reads values or
// gradients, as with a fresh evaluator.
class kept_double_evaluator {
 public:
  kept_double_evaluator(model const& m, std::vector<model::walker> const& roots);
  ~kept_double_evaluator();
  kept_double_evaluator(kept_double_evaluator const&) = delete;
  kept_double_evaluator& operator=(kept_double_evaluator const&) = delete;

  double_evaluator& operator*() { return held_->eval; }
  double_evaluator* operator->() { return &held_->eval; }

  // The evaluator and whether a use holds it.
  struct held {
    held(model const& m, std::vector<model::walker> const& roots) : eval(m, roots) {}
    double_evaluator eval;
    bool in_use = false;
  };

 private:
  std::shared_ptr<held> held_;
};

}  // namespace zeph
