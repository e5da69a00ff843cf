#pragma once
// kelp rows, evaluation contexts and the shared empty values that look-ups hand
// out when they have nothing to return.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "api/kelp_column.hpp"

namespace kelp {

// A row's column values by column id, kept sorted by id: the cells in one
// block and their ids after them in the same block, 16 bits each while every
// id of the row fits in 16 bits, else 32. A search stores a row for every
// box it keeps, each of a few columns: a tree node per column cost more than
// the values it held, a 64-bit id beside each value a seventh more than
// this, and a polymorphic handle for each value instead of a cell 8 bytes
// more (zephos's row of seven numbers took 208 bytes of the heap, 160 with
// 32-bit ids, now 144). A table numbers its columns one by one from 1, so no
// id reaches 32 bits; one that would is refused.
class _KELP_row_columns {
 public:
  // An entry as a map's reads: its id and its value.
  template <class Col>
  struct entry {
    unsigned long long const first;
    Col& second;
  };

  template <class Col>
  class basic_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = entry<Col>;
    using difference_type = std::ptrdiff_t;
    using reference = entry<Col>;
    // What -> reads through: the entry, held by value.
    struct pointer {
      entry<Col> held;
      entry<Col> const* operator->() const { return &held; }
    };

    basic_iterator() = default;
    reference operator*() const { return {id_in(ids_, wide_, at_), cols_[at_]}; }
    pointer operator->() const { return pointer{**this}; }
    basic_iterator& operator++() {
      ++at_;
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator was = *this;
      ++at_;
      return was;
    }
    // Iterators of one row compare by place.
    bool operator==(basic_iterator const& other) const { return at_ == other.at_; }

   private:
    friend class _KELP_row_columns;
    basic_iterator(Col* cols, _KELP_row_columns const* row, std::size_t at)
        : cols_(cols), ids_(row->ids()), wide_(row->wide_), at_(at) {}
    // Into the block, as the values: a row moved elsewhere keeps them.
    Col* cols_ = nullptr;
    void const* ids_ = nullptr;
    bool wide_ = false;
    std::size_t at_ = 0;
  };
  using iterator = basic_iterator<column_cell>;
  using const_iterator = basic_iterator<column_cell const>;

  _KELP_row_columns() = default;
  _KELP_row_columns(_KELP_row_columns const& other);
  _KELP_row_columns(_KELP_row_columns&& other) noexcept { swap(other); }
  _KELP_row_columns& operator=(_KELP_row_columns const& other);
  _KELP_row_columns& operator=(_KELP_row_columns&& other) noexcept;
  ~_KELP_row_columns();

  iterator begin() { return {cols_, this, 0}; }
  iterator end() { return {cols_, this, size_}; }
  const_iterator begin() const { return {cols_, this, 0}; }
  const_iterator end() const { return {cols_, this, size_}; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // Room for n values without moving them again.
  void reserve(std::size_t n);

  iterator find(unsigned long long id) { return {cols_, this, index_of(id)}; }
  const_iterator find(unsigned long long id) const { return {cols_, this, index_of(id)}; }
  std::size_t count(unsigned long long id) const { return index_of(id) == size_ ? 0 : 1; }
  // The value of column id, an empty one inserted where there was none.
  column_cell& operator[](unsigned long long id);
  column_cell const& at(unsigned long long id) const;
  // Removes the value of column id; answers how many were removed.
  std::size_t erase(unsigned long long id);

 private:
  void swap(_KELP_row_columns& other) noexcept;
  // The ids' room in the block, read as 16-bit or 32-bit numbers as wide_ says.
  void* ids() const { return cols_ + capacity_; }
  static std::size_t id_bytes(bool wide) { return wide ? sizeof(std::uint32_t) : sizeof(std::uint16_t); }
  static std::uint32_t id_in(void const* ids, bool wide, std::size_t at) {
    return wide ? static_cast<std::uint32_t const*>(ids)[at] : static_cast<std::uint16_t const*>(ids)[at];
  }
  std::uint32_t id_at(std::size_t at) const { return id_in(ids(), wide_, at); }
  void set_id(std::size_t at, std::uint32_t id);
  // Moves count ids from place from to place to (the ranges may overlap).
  void move_ids(std::size_t to, std::size_t from, std::size_t count);
  // The place of the first entry of id or above.
  std::size_t lower(unsigned long long id) const;
  // The place of id's entry, or size() when it has none.
  std::size_t index_of(unsigned long long id) const {
    std::size_t const at = lower(id);
    return at < size_ && id_at(at) == id ? at : size_;
  }
  // Moves the values into a block of room for capacity of them, their ids
  // 32 bits wide when wide says so.
  void relocate(std::uint32_t capacity, bool wide);
  void release() noexcept;

  // The most values a row holds: its capacity takes 31 bits.
  static constexpr std::uint32_t max_capacity = 0x7fffffffU;
  // The block: capacity_ cells, then capacity_ ids; the first size_ of each hold.
  column_cell* cols_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ : 31 = 0;
  std::uint32_t wide_ : 1 = 0;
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
