#ifndef ZEPH_PLATFORM_CORE_COMPRESSED_STORAGE_HPP
#define ZEPH_PLATFORM_CORE_COMPRESSED_STORAGE_HPP

// Compressed one- and two-dimensional storage beneath the sparse vector and the
// sparse matrix. Copies are deep (each holds its own arrays), so two containers
// never change together.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "api/exceptions.hpp"

namespace linalg {

// Raised when an index or a size check of the storage fails. It belongs to the
// api_exception family (data error) so that the program's per-file handler
// reports it like any other bad input instead of ending the run.
class assertion : public zeph::api_exception {
 public:
  assertion(const std::string& condition, const std::string& where)
      : zeph::api_exception(zeph::api_data_error, where + ": " + condition),
        condition_(condition),
        where_(where) {}
  const std::string& condition() const { return condition_; }
  const std::string& where() const { return where_; }

 private:
  std::string condition_;
  std::string where_;
};

}  // namespace linalg

// Code written against the matrix library's own name for its check failures.
namespace mtl {
using assertion = linalg::assertion;
}  // namespace mtl

namespace linalg {

// Entries at strictly increasing indices below size().
template <class T>
class compressed1D {
 public:
  explicit compressed1D(int size = 0) : size_(size) {
    if (size < 0) throw assertion("n >= 0", "compressed1D::compressed1D");
  }

  int size() const { return size_; }
  int nnz() const { return static_cast<int>(indices_.size()); }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<T>& values() const { return values_; }

  // Grows the length so that index i is inside; never shrinks it.
  void grow_to(int i) {
    if (i < 0) throw assertion("i >= 0", "compressed1D::operator[]");
    if (i >= size_) size_ = i + 1;
  }

  // The stored value at i, or null when i holds no entry.
  const T* find(int i) const {
    check_index(i);
    const std::size_t pos = lower(i, 0);
    return at(pos, i) ? &values_[pos] : nullptr;
  }

  // Room for n entries, so that filling in index order allocates once.
  void reserve(std::size_t n) {
    indices_.reserve(n);
    values_.reserve(n);
  }
  // No entries and the given length, keeping the room the entries had.
  void reset(int size) {
    if (size < 0) throw assertion("n >= 0", "compressed1D::reset");
    size_ = size;
    indices_.clear();
    values_.clear();
  }
  // Adds v to the entry at i, or stores v there when i holds none, with one
  // search, which starts at position from (no entry before it may have an
  // index of i or more); returns the entry's position. Entries added in
  // rising index order, each from the last one's position, search only the
  // entries after it.
  std::size_t add(int i, const T& v, std::size_t from = 0) {
    check_index(i);
    if (appends(i)) return append(i, v);
    const std::size_t pos = lower(i, from);
    if (at(pos, i)) values_[pos] = values_[pos] + v;
    else insert(pos, i, v);
    return pos;
  }
  // Overwrites the entry at i, or inserts one at its sorted place.
  void store(int i, const T& v) {
    check_index(i);
    if (appends(i)) {
      append(i, v);
      return;
    }
    const std::size_t pos = lower(i, 0);
    if (at(pos, i)) values_[pos] = v;
    else insert(pos, i, v);
  }

 private:
  void check_index(int i) const {
    if (i < 0) throw assertion("i >= 0", "compressed1D::operator[]");
    if (i >= size_) throw assertion("i < this->size()", "compressed1D::operator[]");
  }
  // Filling in index order, the usual way, appends without a search.
  bool appends(int i) const { return indices_.empty() || indices_.back() < i; }
  std::size_t append(int i, const T& v) {
    indices_.push_back(i);
    values_.push_back(v);
    return indices_.size() - 1;
  }
  // Where index i is or belongs, searched from position from on.
  std::size_t lower(int i, std::size_t from) const {
    return static_cast<std::size_t>(
        std::lower_bound(indices_.begin() + static_cast<std::ptrdiff_t>(from), indices_.end(), i) - indices_.begin());
  }
  void insert(std::size_t pos, int i, const T& v) {
    values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(pos), v);
    indices_.insert(indices_.begin() + static_cast<std::ptrdiff_t>(pos), i);
  }
  bool at(std::size_t pos, int i) const { return pos < indices_.size() && indices_[pos] == i; }

  int size_;
  std::vector<int> indices_;
  std::vector<T> values_;
};

// Row-compressed storage: row r holds the entries row_begin(r) .. row_end(r)-1,
// their column indices sorted within the row. Row starts are kept only up to the
// last row holding an entry (later rows start at the end), so that filling a
// matrix row by row costs constant time per entry.
template <class T>
class compressed2D {
 public:
  compressed2D(int rows = 0, int cols = 0) : rows_(rows), cols_(cols) {
    if (rows < 0 || cols < 0)
      throw assertion("rows >= 0 && cols >= 0", "compressed2D::compressed2D");
  }

  int nrows() const { return rows_; }
  int ncols() const { return cols_; }
  int nnz() const { return static_cast<int>(columns_.size()); }
  int row_begin(int r) const {
    return static_cast<std::size_t>(r) < row_start_.size() ? row_start_[r] : nnz();
  }
  int row_end(int r) const { return row_begin(r + 1); }
  int column(int k) const { return columns_[k]; }
  const T& value(int k) const { return values_[k]; }

  void reserve(std::size_t entries) {
    columns_.reserve(entries);
    values_.reserve(entries);
  }

  // The stored value at (r, c), or null when there is no entry.
  const T* find(int r, int c) const {
    check(r, c);
    int pos = lower(r, c);
    return pos < row_end(r) && columns_[pos] == c ? &values_[pos] : nullptr;
  }

  // Overwrites the entry at (r, c), or inserts one at its sorted place.
  void store(int r, int c, const T& v) {
    check(r, c);
    int pos = lower(r, c);
    if (pos < row_end(r) && columns_[pos] == c) {
      values_[pos] = v;
      return;
    }
    const auto last = static_cast<std::size_t>(r) + 1;
    if (row_start_.size() <= last) row_start_.resize(last + 1, nnz());
    columns_.insert(columns_.begin() + pos, c);
    values_.insert(values_.begin() + pos, v);
    for (std::size_t k = last; k < row_start_.size(); ++k) ++row_start_[k];
  }

 private:
  void check(int r, int c) const {
    if (r < 0 || r >= rows_) throw assertion("0 <= r && r < nrows()", "compressed2D::operator()");
    if (c < 0 || c >= cols_) throw assertion("0 <= c && c < ncols()", "compressed2D::operator()");
  }
  int lower(int r, int c) const {
    auto first = columns_.begin() + row_begin(r);
    auto last = columns_.begin() + row_end(r);
    return static_cast<int>(std::lower_bound(first, last, c) - columns_.begin());
  }

  int rows_;
  int cols_;
  std::vector<int> row_start_;
  std::vector<int> columns_;
  std::vector<T> values_;
};

}  // namespace linalg

#endif
