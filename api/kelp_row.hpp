#pragma once
// kelp rows, evaluation contexts and the shared empty values that look-ups hand
// out when they have nothing to return.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "api/kelp_column.hpp"

namespace kelp {

// A row's column values by column id, kept sorted by id in one vector: a
// search stores a row for every box it keeps, each of a few columns, and a
// tree node per column cost more than the values it held.
class _KELP_row_columns {
 public:
  using value_type = std::pair<unsigned long long, _KELP_col>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  void reserve(std::size_t n) { entries_.reserve(n); }

  iterator find(unsigned long long id) { return entries_.begin() + index_of(id); }
  const_iterator find(unsigned long long id) const { return entries_.begin() + index_of(id); }
  std::size_t count(unsigned long long id) const { return find(id) == end() ? 0 : 1; }
  // The value of column id, an empty one inserted where there was none.
  _KELP_col& operator[](unsigned long long id) {
    auto const at = entries_.begin() + lower(id);
    if (at != entries_.end() && at->first == id) return at->second;
    return entries_.insert(at, value_type(id, _KELP_col()))->second;
  }
  _KELP_col const& at(unsigned long long id) const {
    auto const found = find(id);
    if (found == end()) throw std::out_of_range("kelp row: no value in this column");
    return found->second;
  }
  // Removes the value of column id; answers how many were removed.
  std::size_t erase(unsigned long long id) {
    auto const found = find(id);
    if (found == end()) return 0;
    entries_.erase(found);
    return 1;
  }

 private:
  // The place of the first entry of id or above.
  std::size_t lower(unsigned long long id) const {
    auto const at = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](value_type const& e, unsigned long long k) { return e.first < k; });
    return static_cast<std::size_t>(at - entries_.begin());
  }
  // The place of id's entry, or size() when it has none.
  std::size_t index_of(unsigned long long id) const {
    std::size_t const at = lower(id);
    return at < entries_.size() && entries_[at].first == id ? at : entries_.size();
  }
  std::vector<value_type> entries_;
};

// One row: the row's column values keyed by column id.
class _KELP_row {
 public:
  _KELP_row() = default;
  _KELP_row(_KELP_row const&) = default;
  _KELP_row(_KELP_row&&) noexcept = default;
  _KELP_row& operator=(_KELP_row const&) = default;
  _KELP_row& operator=(_KELP_row&&) noexcept = default;
  virtual ~_KELP_row() = default;

  _KELP_row_columns columns;
};

// What computed columns are evaluated in; clients derive their own.
class _KELP_context {
 public:
  _KELP_context() = default;
  _KELP_context(_KELP_context const&) = default;
  _KELP_context& operator=(_KELP_context const&) = default;
  virtual ~_KELP_context() = default;
};

inline _KELP_col const ___empty_col_return{};
inline _KELP_row const ___empty_row_return{};

}  // namespace kelp
