#pragma once
// When the main loop asks whether the certified enclosure of the optimum is
// within the requested gap. The answer reads the objective bound of every
// box left, so asking on every pass makes a pass cost grow with the open
// boxes (thousands of them after a few thousand passes). After an answer of
// no, the next question waits one pass per per_pass boxes then left: the
// reads stay at about per_pass a pass, and the search ends at most that
// many passes after the enclosure came within the gap (most questions are
// then answered by a few kept boxes, gap_witnesses.hpp). Counted in passes,
// so that the search takes the same course in every run.

#include <cstddef>

class gap_check_schedule {
 public:
  static constexpr std::size_t per_pass = 64;

  // Whether to ask on pass number pass (counted from 0, before the pass).
  bool due(unsigned pass) const { return pass >= next_; }
  // An answer of no on pass number pass, with boxes boxes left.
  void not_within(unsigned pass, std::size_t boxes);

 private:
  unsigned next_ = 0;
};
