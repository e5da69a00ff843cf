#pragma once
// Values kept by id in one dense vector, found through a flat id table: a
// structure that keeps a value for each of tens of thousands of open boxes
// does so without a tree or hash node (and its allocation) per box. Taking
// a value out moves the last one into its place, so a pointer from find
// holds only until the next change.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/services/id_positions.hpp"

namespace zeph {

template <class T>
class id_slots {
 public:
  // The value kept for id, or null.
  T* find(unsigned id) {
    std::optional<std::uint32_t> const at = where_.find(id);
    return at ? &values_[*at] : nullptr;
  }
  T const* find(unsigned id) const { return const_cast<id_slots&>(*this).find(id); }

  // Keeps value for id unless id holds one already; answers what id holds.
  T& emplace(unsigned id, T value) {
    if (T* kept = find(id)) return *kept;
    values_.push_back(std::move(value));
    ids_.push_back(id);
    where_.set(id, static_cast<std::uint32_t>(values_.size() - 1));
    return values_.back();
  }

  // Takes id's value out; a default value when id holds none.
  T take(unsigned id) {
    std::optional<std::uint32_t> const at = where_.find(id);
    if (!at) return T();
    T out = std::move(values_[*at]);
    if (std::size_t const last = values_.size() - 1; *at != last) {
      values_[*at] = std::move(values_[last]);
      ids_[*at] = ids_[last];
      where_.set(ids_[*at], *at);
    }
    values_.pop_back();
    ids_.pop_back();
    where_.erase(id);
    return out;
  }

  // Takes out the value kept last, or a default value when none is left.
  T take_any() { return values_.empty() ? T() : take(ids_.back()); }

  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }

  // f(id, value) for every value kept, in no particular order.
  template <class F>
  void for_each(F f) const {
    for (std::size_t at = 0; at < values_.size(); ++at) f(ids_[at], values_[at]);
  }

 private:
  id_positions where_;
  std::vector<T> values_;
  // The id of each value, at the same place.
  std::vector<unsigned> ids_;
};

}  // namespace zeph
