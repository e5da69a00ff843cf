#ifndef ZEPH_API_SPARSE_MATRIX_HPP
#define ZEPH_API_SPARSE_MATRIX_HPP

#include <cstddef>
#include <ostream>

#include "api/linalg_element.hpp"
#include "platform/core/compressed_storage.hpp"

namespace linalg {

// Row-compressed sparse matrix indexed from 0; an absent entry reads as zero.
// Copies are deep: two matrices never share their entries.
template <class T>
class matrix {
 public:
  using reference = entry_reference<T, compressed2D<T>, int, int>;

  matrix() = default;
  matrix(int rows, int cols) : storage_(rows, cols) {}
  matrix(const matrix& other) : dense(other.dense), storage_(other.new_instance()) {}
  matrix(matrix&&) noexcept = default;
  // The copy is complete before the old entries go, so self-assignment is harmless.
  matrix& operator=(const matrix& other) {
    if (this != &other) {
      storage_ = other.new_instance();
      dense = other.dense;
    }
    return *this;
  }
  matrix& operator=(matrix&&) noexcept = default;
  ~matrix() = default;

  int nrows() const { return storage_.nrows(); }
  int ncols() const { return storage_.ncols(); }
  int nnz() const { return storage_.nnz(); }
  // Row walks: entries row_begin(r) .. row_end(r)-1 with column(k) and value(k).
  const compressed2D<T>& storage() const { return storage_; }

  // Indices outside the dimensions raise linalg::assertion.
  T operator()(int r, int c) const {
    const T* p = storage_.find(r, c);
    return p ? *p : element<T>::zero();
  }
  reference operator()(int r, int c) { return reference(storage_, r, c); }

  // Fresh storage equal to this matrix's: same dimensions, every stored entry
  // (explicit zeros included). Room for five entries a row is reserved up front,
  // which covers the usual Hessian and pattern rows without reallocation.
  compressed2D<T> new_instance() const {
    compressed2D<T> copy(nrows(), ncols());
    copy.reserve(static_cast<std::size_t>(nrows()) * 5);
    for (int r = 0; r < nrows(); ++r)
      for (int k = storage_.row_begin(r); k < storage_.row_end(r); ++k)
        copy.store(r, storage_.column(k), storage_.value(k));
    return copy;
  }

  // Structural equality: an explicitly stored zero differs from a missing entry.
  bool operator==(const matrix& other) const {
    if (this == &other) return true;
    if (nrows() != other.nrows() || ncols() != other.ncols()) return false;
    if (nrows() == 0 || ncols() == 0) return true;
    const auto& a = storage_;
    const auto& b = other.storage_;
    for (int r = 0; r < nrows(); ++r) {
      if (a.row_end(r) - a.row_begin(r) != b.row_end(r) - b.row_begin(r)) return false;
      for (int ka = a.row_begin(r), kb = b.row_begin(r); ka < a.row_end(r); ++ka, ++kb)
        if (a.column(ka) != b.column(kb) || !element<T>::same(a.value(ka), b.value(kb)))
          return false;
    }
    return true;
  }

  // Printers show a matrix with this flag as a full array.
  bool dense = false;

 private:
  compressed2D<T> storage_;
};

// Dense: [[a,b],[c,d]]. Sparse: [(row,col):value,...] over the stored non-zero
// entries. Nothing to show: "[ Zero ]".
template <class T>
std::ostream& operator<<(std::ostream& os, const matrix<T>& m) {
  if (m.nrows() == 0 || m.ncols() == 0) return os << "[ Zero ]";
  os << '[';
  if (m.dense) {
    for (int r = 0; r < m.nrows(); ++r) {
      os << (r ? ",[" : "[");
      for (int c = 0; c < m.ncols(); ++c) os << (c ? "," : "") << m(r, c);
      os << ']';
    }
    return os << ']';
  }
  const auto& s = m.storage();
  bool written = false;
  for (int r = 0; r < m.nrows(); ++r)
    for (int k = s.row_begin(r); k < s.row_end(r); ++k) {
      if (element<T>::is_zero(s.value(k))) continue;
      os << (written ? "," : "") << '(' << r << ',' << s.column(k) << "):" << s.value(k);
      written = true;
    }
  return os << (written ? "]" : " Zero ]");
}

}  // namespace linalg

#endif
