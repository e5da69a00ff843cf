#pragma once
// The stop of quistor's main loop on the requested gap: the certified
// enclosure of the global minimum is narrow enough, though boxes are left.

#include <cstddef>
#include <limits>

#include "quistor/leaves_cache.hpp"
#include "quistor/strategy_help.hpp"

class gap_stop {
 public:
  gap_stop(search_context& s, zeph::leaves_cache const& cache) : s_(s), cache_(cache) {}

  // Asked between passes, with the focus on the box chosen next. The least
  // objective bound of the boxes left (the chosen one, the queue and the
  // solution boxes) is a cheap first test, run every pass; the enclosure the
  // report prints decides.
  bool reached();

 private:
  double least_bound_left();
  // The least objective bound of the solution boxes; the boxes recorded
  // since the last call are the only ones read.
  double solutions_low();

  search_context& s_;
  zeph::leaves_cache const& cache_;
  std::size_t solutions_read_ = 0;
  double solutions_low_ = std::numeric_limits<double>::infinity();
};
