#pragma once
// Which boxes the search starts a quick local solve from. Box centres seldom
// come near an optimum on equalities, and a free variable's point nearest 0
// seldom near any: while no point is certified, a solve starts from a box
// after a wait that doubles with each solve that proves nothing, up to
// longest_wait boxes, so that the search keeps trying until a point is
// proved; once one is, only a box with an unbounded side starts one, on
// boxes 1, 2, 4, 8, ... The schedule counts boxes, never time, so a run's
// course does not depend on the machine's load.

namespace zeph_im {

class local_point_schedule {
 public:
  // At most this many boxes pass between two solves while no point is
  // certified: a quick solve costs about as much as a few hundred boxes of
  // a small problem.
  static constexpr unsigned longest_wait = 256;

  // Counts one box; true when a local solve is to start from it.
  bool due(bool point_certified, bool unbounded_side) {
    ++boxes_;
    if (!point_certified && boxes_ >= next_) return true;
    return unbounded_side && (boxes_ & (boxes_ - 1)) == 0;
  }
  // The outcome of the solve due allowed: whether it proved a better point.
  void ran(bool proved) {
    if (proved) {
      wait_ = 1;
      next_ = boxes_ + 1;
      return;
    }
    next_ = boxes_ + wait_;
    if (wait_ < longest_wait) wait_ *= 2;
  }

 private:
  unsigned boxes_ = 0;
  unsigned next_ = 1;
  unsigned wait_ = 1;
};

}  // namespace zeph_im
