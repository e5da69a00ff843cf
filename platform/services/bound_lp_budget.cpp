#include "platform/services/bound_lp_budget.hpp"

#include <algorithm>

namespace zeph_hcs {

std::size_t bound_lp_budget::start(double now, std::size_t variables) {
  allowed_ = last_end_ < 0.0 ? 0.0 : share_ * std::max(0.0, now - last_end_);
  started_ = now;
  // Another problem or model shape starts from its first variable.
  if (variables != variables_ || next_ >= variables) next_ = 0;
  variables_ = variables;
  return next_;
}

bool bound_lp_budget::allows(double now, std::size_t done) const {
  return done < floor_ || now - started_ < allowed_;
}

void bound_lp_budget::finish(double now, std::size_t next) {
  last_end_ = now;
  next_ = variables_ == 0 ? 0 : next % variables_;
}

}  // namespace zeph_hcs
