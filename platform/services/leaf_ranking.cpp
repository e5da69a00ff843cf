// A binary heap of leaves with an index from id to place: adding, dropping
// and re-ranking a leaf cost a logarithm of the open leaves.

#include "platform/services/leaf_ranking.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/services/search_graph.hpp"

namespace zeph {

namespace {

double constexpr none = std::numeric_limits<double>::quiet_NaN();

// Writes keys k as the heap keeps them: width values, NaN where there is
// none.
void store_keys(leaf_ranking::keys const& k, double* out, std::size_t width) {
  for (std::size_t c = 0; c < width; ++c) out[c] = c < k.size() && k[c] ? *k[c] : none;
}

}  // namespace

bool leaf_ranking::ranks_before(keys const& ka, unsigned a, keys const& kb, unsigned b) {
  // Both keys are padded with NaN to the longer width, so this order and the heap's come from the
  // same comparison.
  std::size_t const width = std::max(ka.size(), kb.size());
  std::vector<double> sa(width), sb(width);
  store_keys(ka, sa.data(), width);
  store_keys(kb, sb.data(), width);
  return keys_before(sa.data(), a, sb.data(), b, width);
}

bool leaf_ranking::keys_before(double const* ka, unsigned a, double const* kb, unsigned b, std::size_t width) {
  for (std::size_t c = 0; c < width; ++c) {
    bool const has_a = !std::isnan(ka[c]);
    bool const has_b = !std::isnan(kb[c]);
    // Equal keys, or none on both sides, pass both tests and leave the choice to the next
    // criterion: (none, 2) ranks before (none, 5) by the second.
    if (has_a && (!has_b || ka[c] < kb[c])) return true;
    if (has_b && (!has_a || kb[c] < ka[c])) return false;
  }
  return a < b;
}

bool leaf_ranking::before(std::size_t i, std::size_t j) const {
  return keys_before(keys_.data() + i * width_, heap_[i], keys_.data() + j * width_, heap_[j], width_);
}

void leaf_ranking::write_keys(std::size_t i, keys const& k) {
  if (k.size() > width_) {
    // A wider stride moves every place's keys: going from width 1 to 3, the key of place 2 moves
    // from index 2 to 6. The new columns are NaN, which ties and so keeps the existing order.
    std::vector<double> wider(heap_.size() * k.size(), none);
    for (std::size_t p = 0; p < heap_.size(); ++p)
      for (std::size_t c = 0; c < width_; ++c) wider[p * k.size() + c] = keys_[p * width_ + c];
    keys_ = std::move(wider);
    width_ = k.size();
  }
  store_keys(k, keys_at(i), width_);
}

void leaf_ranking::swap_places(std::size_t i, std::size_t j) {
  std::swap(heap_[i], heap_[j]);
  std::swap_ranges(keys_at(i), keys_at(i) + width_, keys_at(j));
  where_.set(heap_[i], static_cast<std::uint32_t>(i));
  where_.set(heap_[j], static_cast<std::uint32_t>(j));
}

void leaf_ranking::restore(std::size_t i) {
  while (i > 0 && before(i, (i - 1) / 2)) {
    swap_places(i, (i - 1) / 2);
    i = (i - 1) / 2;
  }
  // A leaf that moved up already ranks before its new children, so this loop then ends at once;
  // otherwise it sinks below the lesser child.
  for (;;) {
    std::size_t least = i;
    for (std::size_t child = 2 * i + 1; child <= 2 * i + 2 && child < heap_.size(); ++child)
      if (before(child, least)) least = child;
    if (least == i) return;
    swap_places(i, least);
    i = least;
  }
}

void leaf_ranking::add(search_graph_node const& n) {
  keys const k = key_of_(n);
  std::size_t i = heap_.size();
  if (std::optional<std::uint32_t> const at = where_.find(n.node_id)) {
    i = *at;
  } else {
    heap_.push_back(n.node_id);
    // While width_ is still 0 this adds nothing, and write_keys makes the room once a leaf brings
    // keys.
    keys_.resize(heap_.size() * width_);
    where_.set(n.node_id, static_cast<std::uint32_t>(i));
  }
  write_keys(i, k);
  restore(i);
}

void leaf_ranking::drop(search_graph_node const& n) {
  std::optional<std::uint32_t> const at = where_.find(n.node_id);
  if (!at) return;
  std::size_t const last = heap_.size() - 1;
  // Swapping with the last place lets both arrays be cut at the end. The id is erased from where_
  // only afterwards, because swap_places writes its place again.
  if (*at != last) swap_places(*at, last);
  where_.erase(n.node_id);
  heap_.pop_back();
  keys_.resize(heap_.size() * width_);
  // The leaf moved here may come from another branch, so it can rank before its new parent as well
  // as after its new children.
  if (*at != last) restore(*at);
}

}  // namespace zeph
