#pragma once
// Which variables' bound LPs the linear solve step runs on a box. An LP
// that could not move a variable's bounds on a box seldom moves them on the
// next round or on the box's children, whose relaxation has the same shape:
// after s such LPs in a row the variable's LP is left out of the next
// min(2^(s-1), 8) rounds, and one that moves its bounds again starts over.
// The marks are kept with the boxes like their LP bases (a split box hands
// them to its children). Leaving an LP out proves nothing and claims
// nothing: the box keeps the bounds it has.

#include <cstddef>
#include <vector>

#include "platform/services/lp_basis_store.hpp"

namespace zeph_hcs {

class bound_lp_schedule {
 public:
  // Takes up box, whose marks (or its parent's) are those kept; a box with
  // none runs every LP. variables: how many variables the marks cover.
  void start(unsigned box, std::size_t variables);
  // Whether variable j's LP runs this round; a left-out LP counts as one
  // round of its pause.
  bool due(std::size_t j);
  // Variable j's LP ran and moved its bounds (moved) or not.
  void solved(std::size_t j, bool moved);
  // Keeps this round's marks with box.
  void keep(unsigned box);
  // Hands box's marks down to its children.
  void hand_down(unsigned box, std::vector<unsigned> const& children) { store_.hand_down(box, children); }

 private:
  // One byte a variable: the rounds its LP still pauses (low half) and the
  // LPs in a row that moved nothing (high half).
  lp_basis_store store_;
  lp_basis_store::basis marks_;
};

// Whether an LP bound moved a range enough to be worth asking again: it
// became bounded, or its width fell by more than a thousandth.
bool lp_moved(double before_lo, double before_hi, double after_lo, double after_hi);

}  // namespace zeph_hcs
