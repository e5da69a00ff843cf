/*
 * Spaces the gap questions: 640 boxes left at pass 100 make pass 110 the next.
 */
#include "zephos/gap_check_schedule.hpp"

#include <algorithm>

void gap_check_schedule::not_within(unsigned pass, std::size_t boxes) {
  next_ = pass + static_cast<unsigned>(std::max<std::size_t>(1, boxes / per_pass));
}
