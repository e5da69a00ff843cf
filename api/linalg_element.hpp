#ifndef ZEPH_API_LINALG_ELEMENT_HPP
#define ZEPH_API_LINALG_ELEMENT_HPP

// What the sparse containers need to know of their element types: the value an
// absent entry reads as, whether a value is that zero, and when two stored values
// count as equal.

#include <string>
#include <tuple>

#include "platform/core/interval.hpp"

namespace linalg {

template <class T>
struct element {
  static T zero() { return T(0); }
  // A NaN is never zero, so it is always kept as an entry.
  static bool is_zero(const T& x) { return x == T(0); }
  static bool same(const T& a, const T& b) { return a == b; }
};

template <>
struct element<zeph::interval> {
  static zeph::interval zero() { return zeph::interval(0.0, 0.0); }
  // Only the exact point [0, 0] is zero; an empty interval is not.
  static bool is_zero(const zeph::interval& x) { return x.inf() == 0.0 && x.sup() == 0.0; }
  static bool same(const zeph::interval& a, const zeph::interval& b) {
    if (a.is_empty() || b.is_empty()) return a.is_empty() && b.is_empty();
    return a.inf() == b.inf() && a.sup() == b.sup();
  }
};

template <>
struct element<std::string> {
  static std::string zero() { return std::string(); }
  static bool is_zero(const std::string& x) { return x.empty(); }
  static bool same(const std::string& a, const std::string& b) { return a == b; }
};

// Writable access to one position of a compressed storage: reading gives the
// stored value or zero, assigning stores an entry (zeros included).
template <class T, class Storage, class... Index>
class entry_reference {
 public:
  entry_reference(Storage& s, Index... at) : storage_(s), at_(at...) {}
  operator T() const {
    const T* p = std::apply([this](Index... i) { return storage_.find(i...); }, at_);
    return p ? *p : element<T>::zero();
  }
  entry_reference& operator=(const T& x) {
    std::apply([&](Index... i) { storage_.store(i..., x); }, at_);
    return *this;
  }
  // Assigns the value, not the proxy.
  entry_reference& operator=(const entry_reference& other) { return *this = static_cast<T>(other); }

 private:
  Storage& storage_;
  std::tuple<Index...> at_;
};

}  // namespace linalg

#endif
