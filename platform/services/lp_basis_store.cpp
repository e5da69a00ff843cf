#include "platform/services/lp_basis_store.hpp"

#include <optional>
#include <utility>

namespace zeph_hcs {

lp_basis_store::basis const& lp_basis_store::start_of(unsigned box) {
  static basis const none;
  if (has_current_ && current_ != box) drop(current_);
  current_ = box;
  has_current_ = true;
  shared_basis const* kept = find(box);
  return kept == nullptr ? none : **kept;
}

void lp_basis_store::keep(unsigned box, basis b) {
  drop(box);
  if (b.empty() || held_ + b.size() > budget_) return;
  held_ += b.size();
  put(box, std::make_shared<basis const>(std::move(b)));
}

void lp_basis_store::hand_down(unsigned box, std::vector<unsigned> const& children) {
  shared_basis* kept = find(box);
  if (kept == nullptr) return;
  shared_basis const shared = std::move(*kept);
  free_slots_.push_back(*where_.find(box));
  where_.erase(box);
  // The copy counted for the parent now counts for its children.
  for (unsigned const child : children) put(child, shared);
  if (children.empty()) held_ -= shared->size();
}

lp_basis_store::shared_basis* lp_basis_store::find(unsigned box) {
  std::optional<std::uint32_t> const at = where_.find(box);
  return at ? &slots_[*at] : nullptr;
}

void lp_basis_store::put(unsigned box, shared_basis b) {
  if (find(box) != nullptr) return;
  std::uint32_t at = static_cast<std::uint32_t>(slots_.size());
  if (free_slots_.empty()) {
    slots_.push_back(std::move(b));
  } else {
    at = free_slots_.back();
    free_slots_.pop_back();
    slots_[at] = std::move(b);
  }
  where_.set(box, at);
}

void lp_basis_store::drop(unsigned box) {
  std::optional<std::uint32_t> const at = where_.find(box);
  if (!at) return;
  // A shared copy is counted until its last holder goes.
  if (slots_[*at].use_count() == 1) held_ -= slots_[*at]->size();
  slots_[*at].reset();
  free_slots_.push_back(*at);
  where_.erase(box);
}

}  // namespace zeph_hcs
