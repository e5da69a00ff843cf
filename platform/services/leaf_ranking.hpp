#pragma once
// The open leaves of the search graph kept in the order of their keys, so
// that the box choice takes the first at once instead of reading every
// leaf's keys on every choice. The graph tells the ranking when a leaf
// comes, goes or has its committed state renewed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/services/id_positions.hpp"

namespace zeph {

class search_graph_node;

class leaf_ranking {
 public:
  // A leaf's keys by criteria, in their order; none where it has no value.
  using keys = std::vector<std::optional<double>>;
  using key_function = std::function<keys(search_graph_node const&)>;

  explicit leaf_ranking(key_function key_of) : key_of_(std::move(key_of)) {}

  // Reads n's keys and ranks it; a leaf already ranked is ranked anew.
  void add(search_graph_node const& n);
  void drop(search_graph_node const& n);
  // The id of the leaf ranked first, or none when no leaf is ranked.
  std::optional<unsigned> first() const {
    return heap_.empty() ? std::nullopt : std::optional<unsigned>(heap_.front());
  }
  std::size_t size() const { return heap_.size(); }

  // True when keys ka (id a) rank before kb (id b): the first criterion where
  // one has the lower key decides, a key beats none (a NaN key counts as
  // none, and so does a criterion past the end of the shorter keys), and the
  // older box (lower id) wins a tie. The order the ranking keeps.
  static bool ranks_before(keys const& ka, unsigned a, keys const& kb, unsigned b);

 private:
  // A binary heap on the rank of the leaves' ids: the keys and the id order
  // the leaves totally, so the heap's top is the leaf a sorted order puts
  // first. Each leaf's keys lie in keys_ at its place in the heap times
  // width_ (NaN for none; a leaf with fewer keys than another has none for
  // the rest), and its place is found by its id: some thirty bytes a leaf,
  // where a tree node, a key vector and a hash entry took five times as
  // much. The graph finds the leaf by its id, so the heap holds no pointer.

  // ranks_before over keys as the heap keeps them, width values each.
  static bool keys_before(double const* ka, unsigned a, double const* kb, unsigned b, std::size_t width);
  bool before(std::size_t i, std::size_t j) const;
  double* keys_at(std::size_t i) { return keys_.data() + i * width_; }
  // Writes k into place i's keys, widening every place's keys when k has
  // more than they hold.
  void write_keys(std::size_t i, keys const& k);
  void swap_places(std::size_t i, std::size_t j);
  // Moves the leaf at place i up or down to where the order puts it.
  void restore(std::size_t i);

  key_function key_of_;
  std::vector<unsigned> heap_;
  std::size_t width_ = 0;
  std::vector<double> keys_;
  id_positions where_;
};

}  // namespace zeph
