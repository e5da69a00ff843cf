/*
 * Maps each box to a numbered LP basis copy with a holder count, and reuses the numbers of copies
 * let go. On a split, hand_down must run before start_of asks for a child, since start_of drops
 * the basis of the box asked for before.
 */
#include "platform/services/lp_basis_store.hpp"

#include <optional>
#include <utility>

namespace zeph_hcs {

lp_basis_store::basis const& lp_basis_store::start_of(unsigned box) {
  static basis const none;
  if (has_current_ && current_ != box) drop(current_);
  current_ = box;
  has_current_ = true;
  std::optional<std::uint32_t> const k = copy_of_.find(box);
  return k ? copies_[*k].statuses : none;
}

void lp_basis_store::keep(unsigned box, basis b) {
  drop(box);
  // The box's former basis is already gone: with 90 of 100 statuses held, a new one of 20 leaves
  // the box with none.
  if (b.empty() || held_ + b.size() > budget_) return;
  held_ += b.size();
  copy_of_.set(box, add_copy(std::move(b)));
}

void lp_basis_store::hand_down(unsigned box, std::vector<unsigned> const& children) {
  std::optional<std::uint32_t> const k = copy_of_.find(box);
  if (!k) return;
  copy_of_.erase(box);
  // A child holding a basis of its own keeps it.
  for (unsigned const child : children) {
    if (copy_of_.find(child)) continue;
    copy_of_.set(child, *k);
    ++copies_[*k].holders;
  }
  // Released before the loop, a copy held by this box alone would be freed while children take its
  // number.
  release(*k);
}

void lp_basis_store::drop(unsigned box) {
  std::optional<std::uint32_t> const k = copy_of_.find(box);
  if (!k) return;
  copy_of_.erase(box);
  release(*k);
}

std::uint32_t lp_basis_store::add_copy(basis b) {
  std::uint32_t k = 0;
  if (free_copies_.empty()) {
    k = static_cast<std::uint32_t>(copies_.size());
    copies_.emplace_back();
  } else {
    k = free_copies_.back();
    free_copies_.pop_back();
  }
  copies_[k] = shared_copy{std::move(b), 1};
  return k;
}

// A copy is counted until its last holder goes.
void lp_basis_store::release(std::uint32_t k) {
  shared_copy& c = copies_[k];
  if (--c.holders > 0) return;
  held_ -= c.statuses.size();
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  basis().swap(c.statuses);
  free_copies_.push_back(k);
}

}  // namespace zeph_hcs
