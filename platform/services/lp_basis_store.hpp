#pragma once
// The LP bases the linear relaxation step keeps with the boxes: the basis a
// box's last LP ended on starts the LP of its next contraction round and,
// after a split, the first LP of each child (a child's relaxation has the
// parent's shape, so a few pivots repair the parent's basis instead of a
// solve from scratch). A basis is one status per LP column and row; the
// children of a box share one copy. The store holds at most a budget of
// statuses: past it children start cold, which costs time, not soundness.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/services/id_positions.hpp"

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
  // One copy of a basis and how many boxes hold it.
  struct shared_copy {
    basis statuses;
    std::uint32_t holders = 0;
  };

  void drop(unsigned box);
  // A new copy held by one box; its number.
  std::uint32_t add_copy(basis b);
  // One holder of copy k fewer: the last lets it go.
  void release(std::uint32_t k);

  std::size_t budget_;
  std::size_t held_ = 0;
  // Most open boxes hold a copy, most of them shared with the rest of their
  // family: each box is one slot of a flat table naming its copy, where a
  // shared handle beside its id in a dense vector took three times as much.
  zeph::id_positions copy_of_;
  std::vector<shared_copy> copies_;
  std::vector<std::uint32_t> free_copies_;  // numbers of copies let go, for reuse
  unsigned current_ = 0;
  bool has_current_ = false;
};

}  // namespace zeph_hcs
