#pragma once
// The LP bases the linear relaxation step keeps with the boxes: the basis a
// box's last LP ended on starts the LP of its next contraction round and,
// after a split, the first LP of each child (a child's relaxation has the
// parent's shape, so a few pivots repair the parent's basis instead of a
// solve from scratch). A basis is one status per LP column and row; the
// children of a box share one copy. The store holds at most a budget of
// statuses: past it children start cold, which costs time, not soundness.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/services/id_slots.hpp"

namespace zeph_hcs {

class lp_basis_store {
 public:
  using basis = std::vector<unsigned char>;

  explicit lp_basis_store(std::size_t budget = std::size_t{64} << 20) : budget_(budget) {}

  // The basis the LP of box starts from; empty when none is kept. Asking for
  // a new box drops the basis of the box asked for before, which zephos has
  // split (its children hold theirs) or finished. quistor works on both
  // children of a split before it splits one of them: there the first
  // child's basis goes when its sibling's LPs start, and its own children
  // start cold.
  basis const& start_of(unsigned box);
  // Keeps the basis box's last LP ended on.
  void keep(unsigned box, basis b);
  // Hands box's basis down to its children.
  void hand_down(unsigned box, std::vector<unsigned> const& children);
  // The statuses held, shared copies counted once.
  std::size_t size() const { return held_; }

 private:
  void drop(unsigned box);

  std::size_t budget_;
  std::size_t held_ = 0;
  // Most open boxes hold a basis: a hash node each cost more than the
  // handle it held.
  zeph::id_slots<std::shared_ptr<basis const>> bases_;
  unsigned current_ = 0;
  bool has_current_ = false;
};

}  // namespace zeph_hcs
