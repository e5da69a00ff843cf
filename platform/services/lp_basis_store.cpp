#include "platform/services/lp_basis_store.hpp"

#include <utility>

namespace zeph_hcs {

lp_basis_store::basis const& lp_basis_store::start_of(unsigned box) {
  static basis const none;
  if (has_current_ && current_ != box) drop(current_);
  current_ = box;
  has_current_ = true;
  auto const* kept = bases_.find(box);
  return kept == nullptr ? none : **kept;
}

void lp_basis_store::keep(unsigned box, basis b) {
  drop(box);
  if (b.empty() || held_ + b.size() > budget_) return;
  held_ += b.size();
  bases_.emplace(box, std::make_shared<basis const>(std::move(b)));
}

void lp_basis_store::hand_down(unsigned box, std::vector<unsigned> const& children) {
  std::shared_ptr<basis const> const shared = bases_.take(box);
  if (!shared) return;
  // The copy counted for the parent now counts for its children.
  for (unsigned const child : children) bases_.emplace(child, shared);
  if (children.empty()) held_ -= shared->size();
}

void lp_basis_store::drop(unsigned box) {
  std::shared_ptr<basis const> const dropped = bases_.take(box);
  // A shared copy is counted until its last holder goes.
  if (dropped && dropped.use_count() == 1) held_ -= dropped->size();
}

}  // namespace zeph_hcs
