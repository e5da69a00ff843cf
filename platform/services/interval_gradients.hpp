#pragma once
// Interval gradients of expressions of a model over boxes of its variables.

#include <vector>

#include "api/evaluators/prep_id_eval.hpp"
#include "api/variable_indicator.hpp"
#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Every variable of the model, for walks that must see them all.
variable_indicator all_variables(model const& m);

// Interval gradients over a box, by variable number. What does not depend
// on the root or the box (the partials store sized for every node, the
// variable indicator, the node ranges left unnarrowed) is made once for all
// the gradients one caller needs, not once per gradient.
class interval_gradients {
 public:
  explicit interval_gradients(model const& m);

  // The gradient of root over box.
  std::vector<interval> of(model::walker const& root, std::vector<interval> const& box);

 private:
  model const& m_;
  // The forward walk clears the partials of every node it passes, so one
  // store serves every gradient.
  partials_store partials_;
  variable_indicator const all_;
  std::vector<interval> const unnarrowed_;
};

// The gradients over m that this thread keeps while m's graph stays the same
// (graph versions are unique across models): for a caller that takes one
// gradient a box, whose store would otherwise be made anew every time.
interval_gradients& kept_gradients(model const& m);

}  // namespace zeph
