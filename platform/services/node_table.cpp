#include "platform/services/node_table.hpp"

#include <utility>

#include "platform/services/linear_probing.hpp"
#include "platform/services/search_graph.hpp"

namespace zeph {

node_table::~node_table() {
  for (search_graph_node* n : slots_) delete n;
}

std::size_t node_table::home(unsigned id) const { return linear_probing::home(id, shift_); }

std::size_t node_table::slot_of(unsigned id) const {
  if (slots_.empty()) return 0;
  for (std::size_t at = home(id);; at = next(at)) {
    search_graph_node const* n = slots_[at];
    if (n == nullptr) return slots_.size();
    if (n->node_id == id) return at;
  }
}

search_graph_node* node_table::find(unsigned id) const {
  std::size_t const at = slot_of(id);
  return at < slots_.size() ? slots_[at] : nullptr;
}

void node_table::put(search_graph_node* n) {
  std::size_t at = home(n->node_id);
  while (slots_[at] != nullptr) at = next(at);
  slots_[at] = n;
  ++size_;
}

void node_table::emplace(std::unique_ptr<search_graph_node> n) {
  if (4 * (size_ + 1) > 3 * slots_.size()) grow();
  put(n.release());
}

void node_table::grow() {
  std::vector<search_graph_node*> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : 2 * old.size(), nullptr);
  shift_ = linear_probing::shift_for(slots_.size());
  size_ = 0;
  scan_ = 0;
  for (search_graph_node* n : old)
    if (n != nullptr) put(n);
}

std::unique_ptr<search_graph_node> node_table::take(unsigned id) {
  std::size_t const at = slot_of(id);
  return at < slots_.size() ? erase_at(at) : nullptr;
}

// Looks on from where the last one was found. During a drain the slots
// passed over stay empty (a removal moves nodes only back towards their
// homes, into the freed slot or beyond it, cyclically), so that taking every
// node reads the table about once.
std::unique_ptr<search_graph_node> node_table::take_any() {
  if (size_ == 0) return nullptr;
  for (;; scan_ = next(scan_))
    if (slots_[scan_] != nullptr) return erase_at(scan_);
}

std::unique_ptr<search_graph_node> node_table::erase_at(std::size_t at) {
  std::unique_ptr<search_graph_node> out(slots_[at]);
  linear_probing::erase_at(slots_, at, static_cast<search_graph_node*>(nullptr),
                           [](search_graph_node const* n) { return n == nullptr; },
                           [this](search_graph_node const* n) { return home(n->node_id); });
  --size_;
  return out;
}

}  // namespace zeph
