#ifndef ZEPH_API_BASIC_ALLTYPE_HPP
#define ZEPH_API_BASIC_ALLTYPE_HPP

#include <concepts>
#include <string>
#include <vector>

#include "api/exceptions.hpp"
#include "api/sparse_matrix.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

// The kinds a tagged value can hold. Scalars are negative, 0 is the empty value,
// 1 to 6 are the vector kinds.
enum alltype_kind : int {
  alltype_interval = -5,
  alltype_double = -4,
  alltype_unsigned = -3,
  alltype_int = -2,
  alltype_bool = -1,
  alltype_empty = 0,
  alltype_bool_vector = 1,
  alltype_int_vector = 2,
  alltype_unsigned_vector = 3,
  alltype_double_vector = 4,
  alltype_interval_vector = 5,
  alltype_string_vector = 6,
  alltype_string = 7,
  alltype_double_matrix = 8,
  alltype_int_matrix = 9,
  alltype_interval_matrix = 10,
  alltype_string_matrix = 11,
};

// A tagged value holding one payload of one kind, with value semantics: every
// copy owns its payload. Typed accessors refuse other kinds with api_exception
// (data error), except that the int and unsigned accessors convert between the
// two when the numbers fit, and a vector accessor turns an empty vector of
// another element type into an empty vector of its own. Such conversions are
// stored, so references handed out before them become invalid.
class basic_alltype {
 public:
  // Kind names indexed by kind + 5, as they appear in error messages.
  static const char* const __basic_alltype_name[17];

  basic_alltype() noexcept;
  basic_alltype(const basic_alltype& other);
  basic_alltype(basic_alltype&& other) noexcept;
  // Both assignments build the new payload before releasing the old one: assigning
  // a value from a part of itself is safe, and a failed copy leaves it intact.
  basic_alltype& operator=(const basic_alltype& other);
  basic_alltype& operator=(basic_alltype&& other) noexcept;
  ~basic_alltype();

  // Only a real bool; a pointer must not turn into a bool value silently.
  template <std::same_as<bool> B>
  basic_alltype(B b) noexcept : basic_alltype() {
    kind_ = alltype_bool;
    payload_.b = b;
  }
  basic_alltype(int n) noexcept;
  basic_alltype(unsigned u) noexcept;
  // Sizes and counts are unsigned values; one beyond 32 bits raises a data error.
  basic_alltype(unsigned long u);
  basic_alltype(double d) noexcept;
  basic_alltype(const interval& x) noexcept;
  basic_alltype(const char* s);  // a null text raises a data error
  basic_alltype(const std::string& s);
  basic_alltype(const std::vector<bool>& v);
  basic_alltype(const std::vector<int>& v);
  basic_alltype(const std::vector<unsigned>& v);
  basic_alltype(const std::vector<double>& v);
  basic_alltype(const std::vector<interval>& v);
  basic_alltype(const std::vector<std::string>& v);
  basic_alltype(const linalg::matrix<double>& m);
  basic_alltype(const linalg::matrix<int>& m);
  basic_alltype(const linalg::matrix<interval>& m);
  basic_alltype(const linalg::matrix<std::string>& m);

  void swap(basic_alltype& other) noexcept;

  // Makes this hold a copy of v. A vector of the same kind already held
  // takes the values into its own storage: an entry renewed for each of
  // many requests then allocates only while it grows.
  void assign(const std::vector<unsigned>& v);
  void assign(const std::vector<double>& v);
  void assign(const std::vector<interval>& v);

  alltype_kind kind() const { return kind_; }
  bool empty() const { return kind_ == alltype_empty; }
  std::string type_name() const;

  interval ni() const;
  double nd() const;
  unsigned nu() const;
  int nn() const;
  bool nb() const;
  const std::vector<bool>& b() const;
  const std::vector<int>& n() const;
  const std::vector<unsigned>& u() const;
  const std::vector<double>& d() const;
  const std::vector<interval>& i() const;
  const std::vector<std::string>& sv() const;
  const std::string& s() const;
  const linalg::matrix<double>& m() const;
  const linalg::matrix<int>& nm() const;
  const linalg::matrix<interval>& im() const;
  const linalg::matrix<std::string>& sm() const;

  // The data error for reading this value as kind `requested`:
  // "api/basic_alltype/1: Basic alltype <requested> requested, type was <held>".
  [[noreturn]] void raise_kind_mismatch(alltype_kind requested) const;

 private:
  union payload {
    double bounds[2];  // an interval: lower, upper
    double d;
    unsigned u;
    int n;
    bool b;
    void* heap;  // kinds 1 to 11: an object owned by this value alone
  };

  template <class V>
  void own(alltype_kind k, const V& v);
  template <class V>
  void refill(alltype_kind k, const V& v);
  template <class V>
  V& held() const {
    return *static_cast<V*>(payload_.heap);
  }
  template <class V>
  const V& exact(alltype_kind requested) const;
  template <class V>
  const V& vector_as(alltype_kind requested, const char* prefix) const;
  template <class To, class From>
  void convert_vector(alltype_kind target, const char* range_message) const;
  bool holds_empty_vector() const;
  // Const because read-only accessors may store a conversion (the fields are mutable).
  void release() const noexcept;
  void replace(void* fresh, alltype_kind k) const noexcept;
  [[noreturn]] void raise_mismatch(alltype_kind requested, const char* prefix) const;

  // Read-only accessors may store a conversion of the payload.
  mutable payload payload_;
  mutable alltype_kind kind_;
};

inline void swap(basic_alltype& a, basic_alltype& b) noexcept { a.swap(b); }

// The one shared empty value that look-ups of absent names return.
const basic_alltype& basic_alltype_empty();

}  // namespace zeph

#endif
