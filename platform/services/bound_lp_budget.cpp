#include "platform/services/bound_lp_budget.hpp"

#include <algorithm>

namespace zeph_hcs {

std::size_t bound_lp_budget::start(clock now, std::size_t variables) {
  // Another problem or model shape starts from its first variable, and
  // from no record of the time outside the step.
  if (variables != variables_ || next_ >= variables) next_ = 0;
  if (variables != variables_) last_end_ = -1.0;
  variables_ = variables;
  if (!timed()) return next_;
  started_ = now();
  allowed_ = last_end_ < 0.0 ? 0.0 : share_ * std::max(0.0, started_ - last_end_);
  return next_;
}

bool bound_lp_budget::allows(clock now, std::size_t done) const {
  return done < floor_ || now() - started_ < allowed_;
}

void bound_lp_budget::finish(clock now, std::size_t next) {
  if (timed()) last_end_ = now();
  next_ = variables_ == 0 ? 0 : next % variables_;
}

}  // namespace zeph_hcs
