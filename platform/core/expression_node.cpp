/*
 * Closes emptied child places in one pass, keeping edge order and renumbering each remaining
 * child.
 */
#include "platform/core/expression_node.hpp"

namespace zeph {

void expression_node::close_unlinked_places() const {
  unsigned kept = 0;
  for (expression_node* c : children_) {
    if (c == nullptr) continue;
    c->entry_place_ = kept;
    // kept never passes the read position, so no unread child is overwritten.
    children_[kept++] = c;
  }
  children_.resize(kept);
  unlinked_children_ = 0;
}

}  // namespace zeph
