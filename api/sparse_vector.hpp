#ifndef ZEPH_API_SPARSE_VECTOR_HPP
#define ZEPH_API_SPARSE_VECTOR_HPP

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <type_traits>
#include <vector>

#include "api/linalg_element.hpp"
#include "platform/core/compressed_storage.hpp"

namespace linalg {

// Sparse vector indexed from 0; a position without an entry reads as zero.
// Copies are deep: two vectors never share their entries.
template <class T>
class sparse_vector {
 public:
  using reference = entry_reference<T, compressed1D<T>, int>;

  sparse_vector() = default;
  explicit sparse_vector(int length) : storage_(length) {}

  int size() const { return storage_.size(); }
  int nnz() const { return storage_.nnz(); }
  // The stored entries in increasing index order, parallel to each other.
  const std::vector<int>& indices() const { return storage_.indices(); }
  const std::vector<T>& values() const { return storage_.values(); }

  // Reading beyond the length raises linalg::assertion.
  T operator[](int i) const {
    const T* p = storage_.find(i);
    return p ? *p : element<T>::zero();
  }
  // Writing beyond the length makes the vector long enough first.
  reference operator[](int i) {
    storage_.grow_to(i);
    return reference(storage_, i);
  }

  void reserve(std::size_t entries) { storage_.reserve(entries); }
  // The same as a fresh sparse_vector(length), but keeping the room the
  // entries had: a walk that refills one vector per node allocates only
  // while the vectors still grow.
  void reset(int length) {
    storage_.reset(length);
    dense = false;
  }
  // Adds f(e) at the place of each stored entry e of w, growing to w's length:
  // the values of merged(*this, identity, w, f, identity), in place. The cost
  // follows w's entries, so that a sum gathering many children one at a time
  // stays linear in their entries instead of copying its gradient per child.
  template <class F>
  void add_mapped(const sparse_vector& w, F f) {
    if (w.size() > 0) storage_.grow_to(w.size() - 1);
    // w's indices rise: each entry is looked for from where the last was.
    std::size_t from = 0;
    for (std::size_t k = 0; k < w.indices().size(); ++k) {
      const T y = f(w.values()[k]);
      if (element<T>::is_zero(y)) continue;
      from = storage_.add(w.indices()[k], y, from);
    }
  }
  sparse_vector& operator*=(const T& x) { return *this = x * *this; }
  sparse_vector& operator+=(const sparse_vector& w) { return *this = *this + w; }

  // Printers show a vector with this flag at every position.
  bool dense = false;

 private:
  compressed1D<T> storage_;
};

// r = x times each stored entry of v (r is not v); entries whose product is
// zero stay stored.
template <class T>
void scale_into(sparse_vector<T>& r, const std::type_identity_t<T>& x, const sparse_vector<T>& v) {
  r.reset(v.size());
  r.reserve(v.indices().size());
  for (std::size_t k = 0; k < v.indices().size(); ++k) r[v.indices()[k]] = x * v.values()[k];
}

template <class T>
sparse_vector<T> operator*(const std::type_identity_t<T>& x, const sparse_vector<T>& v) {
  sparse_vector<T> r;
  scale_into(r, x, v);
  return r;
}

// r = finish(fa(a) + fb(b)) entry by entry (r is neither a nor b), as the sum
// of the two mapped vectors would store it (see operator+), built in one pass
// without the mapped copies. fa and fb map stored entries only; a missing
// entry stays zero.
template <class T, class FA, class FB, class Finish>
void merge_into(sparse_vector<T>& r, const sparse_vector<T>& a, FA fa, const sparse_vector<T>& b,
                FB fb, Finish finish) {
  const int shorter = std::min(a.size(), b.size());
  r.reset(std::max(a.size(), b.size()));
  const auto& ia = a.indices();
  const auto& ib = b.indices();
  r.reserve(ia.size() + ib.size());
  std::size_t ka = 0, kb = 0;
  while (ka < ia.size() || kb < ib.size()) {
    const int i = kb == ib.size() || (ka < ia.size() && ia[ka] < ib[kb]) ? ia[ka] : ib[kb];
    const bool in_a = ka < ia.size() && ia[ka] == i;
    const bool in_b = kb < ib.size() && ib[kb] == i;
    const T x = in_a ? fa(a.values()[ka++]) : element<T>::zero();
    const T y = in_b ? fb(b.values()[kb++]) : element<T>::zero();
    if (i < shorter) {
      if (!element<T>::is_zero(x) || !element<T>::is_zero(y)) r[i] = finish(x + y);
    } else {
      const T& only = in_a ? x : y;
      if (!element<T>::is_zero(only)) r[i] = finish(only);
    }
  }
}

template <class T, class FA, class FB, class Finish>
sparse_vector<T> merged(const sparse_vector<T>& a, FA fa, const sparse_vector<T>& b, FB fb,
                        Finish finish) {
  sparse_vector<T> r;
  merge_into(r, a, fa, b, fb, finish);
  return r;
}

// The sum has the larger length and an entry wherever either operand is non-zero
// (a sum that cancels to zero stays stored); positions where both are zero, stored
// or not, get no entry.
template <class T>
sparse_vector<T> operator+(const sparse_vector<T>& a, const sparse_vector<T>& b) {
  const auto same = [](const T& x) { return x; };
  return merged(a, same, b, same, same);
}

// Equal when the dense views are: same length and the same value at every position.
template <class T>
bool operator==(const sparse_vector<T>& a, const sparse_vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (int i : a.indices())
    if (!element<T>::same(a[i], b[i])) return false;
  for (int i : b.indices())
    if (!element<T>::same(a[i], b[i])) return false;
  return true;
}

// "[ Zero ]" for nothing to show; dense: every position; otherwise "(index):value"
// for every stored entry, stored zeros included.
template <class T>
std::ostream& operator<<(std::ostream& os, const sparse_vector<T>& v) {
  if (v.size() == 0 || (!v.dense && v.nnz() == 0)) return os << "[ Zero ]";
  os << '[';
  if (v.dense) {
    for (int i = 0; i < v.size(); ++i) os << (i ? "," : "") << v[i];
  } else {
    for (std::size_t k = 0; k < v.indices().size(); ++k)
      os << (k ? "," : "") << '(' << v.indices()[k] << "):" << v.values()[k];
  }
  return os << ']';
}

}  // namespace linalg

#endif
