#pragma once
// Type-erased copies of column values, and the per-type rules for comparing and
// printing the values that kelp columns hold.

#include <memory>
#include <ostream>
#include <typeinfo>
#include <vector>

#include "api/sparse_matrix.hpp"
#include "platform/core/interval.hpp"

namespace kelp {

// How a column value of type T compares and prints: by the type's own == and
// stream output (matrices compare structurally), unless specialised.
template <class T>
struct value_traits {
  static bool equal(T const& a, T const& b) { return a == b; }
  static void print(std::ostream& out, T const& v) { out << v; }
};

// Every empty interval has NaN bounds, so plain comparison of the bounds
// would make an empty value differ from itself.
template <>
struct value_traits<zeph::interval> {
  static bool equal(zeph::interval const& a, zeph::interval const& b) {
    return linalg::element<zeph::interval>::same(a, b);
  }
  static void print(std::ostream& out, zeph::interval const& v) { out << v; }
};

template <class T>
struct value_traits<std::vector<T>> {
  static bool equal(std::vector<T> const& a, std::vector<T> const& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!value_traits<T>::equal(a[i], b[i])) return false;
    return true;
  }
  // Elements separated by "," with neither brackets nor blanks.
  static void print(std::ostream& out, std::vector<T> const& v) {
    bool first = true;
    for (auto const& e : v) {
      if (!first) out << ',';
      value_traits<T>::print(out, e);
      first = false;
    }
  }
};

// Bools print as 0 or 1 whatever the stream's bool format says.
template <>
struct value_traits<std::vector<bool>> {
  static bool equal(std::vector<bool> const& a, std::vector<bool> const& b) { return a == b; }
  static void print(std::ostream& out, std::vector<bool> const& v) {
    bool first = true;
    for (bool e : v) {
      if (!first) out << ',';
      out << (e ? '1' : '0');
      first = false;
    }
  }
};

class _KELP_alltype_base {
 public:
  virtual ~_KELP_alltype_base() = default;
  virtual std::type_info const& get_type() const = 0;
  virtual bool operator==(_KELP_alltype_base const& other) const = 0;
  virtual bool operator!=(_KELP_alltype_base const& other) const = 0;

 protected:
  _KELP_alltype_base() = default;
  _KELP_alltype_base(_KELP_alltype_base const&) = default;
  _KELP_alltype_base& operator=(_KELP_alltype_base const&) = default;
};

// Owns one heap value of type T. Values of different types are neither equal
// nor different: the comparison has no answer, so both operators say false.
template <class T>
class _KELP_alltype : public _KELP_alltype_base {
 public:
  explicit _KELP_alltype(T* owned) : value_(owned) {}
  _KELP_alltype(_KELP_alltype const& o) : value_(o.value_ ? std::make_unique<T>(*o.value_) : nullptr) {}
  _KELP_alltype(_KELP_alltype&&) noexcept = default;
  _KELP_alltype& operator=(_KELP_alltype const& o) {
    if (this != &o) value_ = o.value_ ? std::make_unique<T>(*o.value_) : nullptr;
    return *this;
  }
  _KELP_alltype& operator=(_KELP_alltype&&) noexcept = default;
  ~_KELP_alltype() override = default;

  std::type_info const& get_type() const override { return typeid(T); }
  T const* get() const { return value_.get(); }

  bool operator==(_KELP_alltype_base const& other) const override {
    auto const* same = same_type(other);
    return same && value_traits<T>::equal(*value_, *same->value_);
  }
  bool operator!=(_KELP_alltype_base const& other) const override {
    auto const* same = same_type(other);
    return same && !value_traits<T>::equal(*value_, *same->value_);
  }

 private:
  // Only wrappers that both hold a value can be compared.
  _KELP_alltype const* same_type(_KELP_alltype_base const& other) const {
    if (other.get_type() != typeid(T)) return nullptr;
    auto const* o = dynamic_cast<_KELP_alltype const*>(&other);
    return (o && o->value_ && value_) ? o : nullptr;
  }

  std::unique_ptr<T> value_;
};

}  // namespace kelp
