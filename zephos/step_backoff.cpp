/*
 * Counts down skipped passes between runs; unpaid runs skip 1, 2, 4, up to 32.
 */
#include "zephos/step_backoff.hpp"

#include <algorithm>

bool step_backoff::due() {
  if (left_ == 0) return true;
  --left_;
  return false;
}

void step_backoff::ran(bool paid) {
  skip_ = paid ? 0 : std::min(max_skip, skip_ == 0 ? 1 : 2 * skip_);
  left_ = skip_;
}
