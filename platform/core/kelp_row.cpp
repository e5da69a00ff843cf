// The row's storage: the cells and their ids in one block, sorted by id.

#include "api/kelp_row.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kelp {

// Stores a row as one raw block of cells and ids, with ids of 16 bits until one above 65535 makes
// them all 32. Lookups binary-search the ids, and the position found there is also the cell's
// position, so every insertion or removal shifts both arrays alike. Changes of capacity or id
// width go through relocate, which rebuilds the block. Only the first size_ cells are constructed;
// the copy constructor counts them one by one, so that release destroys just those when a copy
// throws.
_KELP_row_columns::_KELP_row_columns(_KELP_row_columns const& other) {
  if (other.size_ == 0) return;
  relocate(other.size_, other.wide_);
  try {
    for (; size_ < other.size_; ++size_) {
      ::new (static_cast<void*>(cols_ + size_)) column_cell(other.cols_[size_]);
      set_id(size_, other.id_at(size_));
    }
  } catch (...) {
    release();
    throw;
  }
}

_KELP_row_columns& _KELP_row_columns::operator=(_KELP_row_columns const& other) {
  if (this != &other) {
    // If copying throws, this row is still untouched; after the swap, the local destroys the old
    // cells.
    _KELP_row_columns copy(other);
    swap(copy);
  }
  return *this;
}

_KELP_row_columns& _KELP_row_columns::operator=(_KELP_row_columns&& other) noexcept {
  if (this != &other) {
    // Once released this row is empty, so the swap leaves other empty too.
    release();
    swap(other);
  }
  return *this;
}

_KELP_row_columns::~_KELP_row_columns() { release(); }

void _KELP_row_columns::swap(_KELP_row_columns& other) noexcept {
  std::swap(cols_, other.cols_);
  std::swap(size_, other.size_);
  std::uint32_t const capacity = capacity_, wide = wide_;
  capacity_ = other.capacity_;
  wide_ = other.wide_;
  other.capacity_ = capacity;
  other.wide_ = wide;
}

void _KELP_row_columns::release() noexcept {
  // The block is raw memory, so cells are destroyed by hand before it is freed.
  for (std::uint32_t k = 0; k < size_; ++k) cols_[k].~column_cell();
  ::operator delete(static_cast<void*>(cols_));
  cols_ = nullptr;
  size_ = capacity_ = wide_ = 0;
}

void _KELP_row_columns::reserve(std::size_t n) {
  if (n > max_capacity) throw std::length_error("kelp row: too many columns");
  if (n > capacity_) relocate(static_cast<std::uint32_t>(n), wide_);
}

void _KELP_row_columns::set_id(std::size_t at, std::uint32_t id) {
  if (wide_)
    static_cast<std::uint32_t*>(ids())[at] = id;
  else
    static_cast<std::uint16_t*>(ids())[at] = static_cast<std::uint16_t>(id);
}

void _KELP_row_columns::move_ids(std::size_t to, std::size_t from, std::size_t count) {
  std::size_t const bytes = id_bytes(wide_);
  auto* const base = static_cast<unsigned char*>(ids());
  // The ranges overlap when ids shift by one place, which memmove allows.
  std::memmove(base + to * bytes, base + from * bytes, count * bytes);
}

// A cell moves without throwing, so the values are never half moved.
void _KELP_row_columns::relocate(std::uint32_t capacity, bool wide) {
  static_assert(std::is_nothrow_move_constructible_v<column_cell>);
  static_assert(alignof(column_cell) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  // Keeps the end of the cells aligned for 32-bit ids at any capacity.
  static_assert(sizeof(column_cell) % alignof(std::uint32_t) == 0);
  auto* const cols =
      static_cast<column_cell*>(::operator new(std::size_t{capacity} * (sizeof(column_cell) + id_bytes(wide))));
  for (std::uint32_t k = 0; k < size_; ++k) {
    ::new (static_cast<void*>(cols + k)) column_cell(std::move(cols_[k]));
    cols_[k].~column_cell();
  }
  // A temporary owner lets set_id write into the new block while id_at still reads the old one.
  // Its size_ stays 0 and its cols_ is taken back below, so its destructor frees nothing.
  _KELP_row_columns moved;
  moved.cols_ = cols;
  moved.capacity_ = capacity;
  moved.wide_ = wide;
  for (std::uint32_t k = 0; k < size_; ++k) moved.set_id(k, id_at(k));
  ::operator delete(static_cast<void*>(cols_));
  cols_ = std::exchange(moved.cols_, nullptr);
  capacity_ = capacity;
  wide_ = wide;
}

std::size_t _KELP_row_columns::lower(unsigned long long id) const {
  auto const in = [this, id](auto const* first) {
    using word = std::remove_cvref_t<decltype(*first)>;
    return static_cast<std::size_t>(
        std::lower_bound(first, first + size_, id, [](word e, unsigned long long k) { return e < k; }) - first);
  };
  return wide_ ? in(static_cast<std::uint32_t const*>(ids())) : in(static_cast<std::uint16_t const*>(ids()));
}

column_cell& _KELP_row_columns::operator[](unsigned long long id) {
  std::size_t const at = lower(id);
  if (at < size_ && id_at(at) == id) return cols_[at];
  if (id > std::numeric_limits<std::uint32_t>::max()) throw std::out_of_range("kelp row: a column id past 32 bits");
  // Once wide, a row stays wide when smaller ids are added.
  bool const wide = wide_ || id > std::numeric_limits<std::uint16_t>::max();
  if (size_ == capacity_ || wide != static_cast<bool>(wide_)) {
    if (size_ == max_capacity) throw std::length_error("kelp row: too many columns");
    // Widening alone keeps the capacity; a full block grows 1, 2, 4 and so on.
    relocate(size_ < capacity_ ? capacity_ : capacity_ == 0 ? 1 : std::min<std::uint32_t>(2 * capacity_, max_capacity),
             wide);
  }
  // The last value moves one place up, the others between at and it follow.
  if (at < size_) {
    ::new (static_cast<void*>(cols_ + size_)) column_cell(std::move(cols_[size_ - 1]));
    // Inserting 5 into ids 3, 7, 9 gives at = 1: the cell of 9 has gone to place 3, and that of 7
    // now goes to place 2.
    for (std::size_t k = size_ - 1; k > at; --k) cols_[k] = std::move(cols_[k - 1]);
    cols_[at] = column_cell();
    move_ids(at + 1, at, size_ - at);
  } else {
    ::new (static_cast<void*>(cols_ + size_)) column_cell();
  }
  set_id(at, static_cast<std::uint32_t>(id));
  ++size_;
  return cols_[at];
}

column_cell const& _KELP_row_columns::at(unsigned long long id) const {
  std::size_t const at = index_of(id);
  if (at == size_) throw std::out_of_range("kelp row: no value in this column");
  return cols_[at];
}

std::size_t _KELP_row_columns::erase(unsigned long long id) {
  std::size_t const at = index_of(id);
  if (at == size_) return 0;
  // Later cells close the gap, leaving the last one surplus to be destroyed; capacity and id width
  // stay.
  for (std::size_t k = at; k + 1 < size_; ++k) cols_[k] = std::move(cols_[k + 1]);
  cols_[size_ - 1].~column_cell();
  move_ids(at, at + 1, size_ - at - 1);
  --size_;
  return 1;
}

}  // namespace kelp
