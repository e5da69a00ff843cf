/*
 * Stores one value whose type is chosen at run time: numbers and interval bounds sit in the
 * payload itself, while strings, vectors and matrices are heap objects the value owns. The kind
 * tag decides how the payload is read, copied and freed, so the two must change together.
 * Accessors compare the tag with the requested type and throw api_exception on a mismatch. Vector
 * accessors may first replace the stored vector with one of the requested type, although they are
 * const, and this ends the life of references taken from the old one.
 */
#include "api/basic_alltype.hpp"

#include <climits>
#include <memory>
#include <type_traits>
#include <utility>

namespace zeph {

namespace {

// The int and unsigned accessors, which accept each other's type, report mismatches with the
// second prefix; the others use the first.
const char* const prefix_any = "api/basic_alltype/1: Basic alltype ";
const char* const prefix_integer = "api/basic_alltype/2: Basic alltype ";

// Calls f with a tag of the vector type of kind k (1 to 6).
template <class F>
void with_vector_type(alltype_kind k, F&& f) {
  switch (k) {
    case alltype_bool_vector: f(std::type_identity<std::vector<bool>>{}); break;
    case alltype_int_vector: f(std::type_identity<std::vector<int>>{}); break;
    case alltype_unsigned_vector: f(std::type_identity<std::vector<unsigned>>{}); break;
    case alltype_double_vector: f(std::type_identity<std::vector<double>>{}); break;
    case alltype_interval_vector: f(std::type_identity<std::vector<interval>>{}); break;
    case alltype_string_vector: f(std::type_identity<std::vector<std::string>>{}); break;
    // Doing nothing here matters: holds_empty_vector relies on it to answer false for kinds that
    // are not vectors.
    default: break;
  }
}

// Calls f with a tag of the heap type of kind k (1 to 11); other kinds hold nothing.
template <class F>
void with_heap_type(alltype_kind k, F&& f) {
  switch (k) {
    case alltype_string: f(std::type_identity<std::string>{}); break;
    case alltype_double_matrix: f(std::type_identity<linalg::matrix<double>>{}); break;
    case alltype_int_matrix: f(std::type_identity<linalg::matrix<int>>{}); break;
    case alltype_interval_matrix: f(std::type_identity<linalg::matrix<interval>>{}); break;
    case alltype_string_matrix: f(std::type_identity<linalg::matrix<std::string>>{}); break;
    // Kinds 1 to 6 are resolved by the vector switch; scalar and empty kinds pass through it
    // without a call, so release deletes nothing for them.
    default: with_vector_type(k, f); break;
  }
}

}  // namespace

// Indexed by kind + 5, because the inline kinds are negative and empty is 0: interval is -5 and
// lands on entry 0, vector<int> is 2 and lands on entry 7. A new kind needs its name at the
// matching place.
const char* const basic_alltype::__basic_alltype_name[17] = {
    "interval",         "double",          "unsigned",        "int",
    "bool",             "empty",           "vector<bool>",    "vector<int>",
    "vector<unsigned>", "vector<double>",  "vector<interval>", "vector<string>",
    "string",           "matrix<double>",  "matrix<int>",     "matrix<interval>",
    "matrix<string>",
};

const basic_alltype& basic_alltype_empty() {
  // Built on the first call and shared afterwards, so the returned reference stays valid between
  // calls.
  static const basic_alltype empty_value;
  return empty_value;
}

basic_alltype::basic_alltype() noexcept : kind_(alltype_empty) { payload_.heap = nullptr; }

// Delegating to the default constructor means the destructor runs if the body throws. The kind is
// therefore set last: when the allocation fails, the object is still empty and release has nothing
// to delete.
basic_alltype::basic_alltype(const basic_alltype& other) : basic_alltype() {
  if (other.kind_ > alltype_empty) {
    with_heap_type(other.kind_, [&](auto tag) {
      using V = typename decltype(tag)::type;
      payload_.heap = new V(other.held<V>());
    });
  } else {
    payload_ = other.payload_;
  }
  kind_ = other.kind_;
}

// Swapping with a fresh empty value leaves the source empty and allocates nothing.
basic_alltype::basic_alltype(basic_alltype&& other) noexcept : basic_alltype() { swap(other); }

basic_alltype& basic_alltype::operator=(const basic_alltype& other) {
  // The copy is made before this object is touched, so a throw leaves the old value intact, and
  // self-assignment works. The old payload is freed when the local goes out of scope.
  basic_alltype copy(other);
  swap(copy);
  return *this;
}

basic_alltype& basic_alltype::operator=(basic_alltype&& other) noexcept {
  // Moving through a local empties the source at once, and also keeps the value on self-move: it
  // goes out to the local and comes back in the swap.
  basic_alltype taken(std::move(other));
  swap(taken);
  return *this;
}

basic_alltype::~basic_alltype() { release(); }

void basic_alltype::swap(basic_alltype& other) noexcept {
  std::swap(payload_, other.payload_);
  std::swap(kind_, other.kind_);
}

// Takes ownership of fresh, which must be a heap object of exactly the type that k stands for,
// since release later deletes it as that type. Callers finish building it first, because the old
// payload is gone after the first step.
void basic_alltype::replace(void* fresh, alltype_kind k) const noexcept {
  release();
  payload_.heap = fresh;
  kind_ = k;
}

// Deletes through the concrete type, as a void pointer can't be deleted properly. Resetting to
// empty makes a repeated call find nothing to free.
void basic_alltype::release() const noexcept {
  with_heap_type(kind_, [&](auto tag) {
    using V = typename decltype(tag)::type;
    delete static_cast<V*>(payload_.heap);
  });
  kind_ = alltype_empty;
  payload_.heap = nullptr;
}

template <class V>
void basic_alltype::own(alltype_kind k, const V& v) {
  // Allocation precedes the tag, so a throwing copy leaves the value empty rather than tagged with
  // a missing payload.
  payload_.heap = new V(v);
  kind_ = k;
}

basic_alltype::basic_alltype(int n) noexcept : basic_alltype() {
  kind_ = alltype_int;
  payload_.n = n;
}

basic_alltype::basic_alltype(unsigned u) noexcept : basic_alltype() {
  kind_ = alltype_unsigned;
  payload_.u = u;
}

basic_alltype::basic_alltype(unsigned long u) : basic_alltype() {
  // Checked before narrowing, which would otherwise wrap: with a 32-bit unsigned, 4294967296 would
  // become 0. The largest unsigned value itself is accepted.
  if (u > UINT_MAX)
    throw api_exception(api_data_error,
                        "api/basic_alltype: " + std::to_string(u) +
                            " out of range for unsigned integer");
  kind_ = alltype_unsigned;
  payload_.u = static_cast<unsigned>(u);
}

basic_alltype::basic_alltype(double d) noexcept : basic_alltype() {
  kind_ = alltype_double;
  payload_.d = d;
}

basic_alltype::basic_alltype(const interval& x) noexcept : basic_alltype() {
  kind_ = alltype_interval;
  payload_.bounds[0] = x.inf();
  payload_.bounds[1] = x.sup();
}

basic_alltype::basic_alltype(const char* s) : basic_alltype() {
  // Tested first because building a std::string from a null pointer is undefined.
  if (!s) throw api_exception(api_data_error, "api/basic_alltype: null string");
  own(alltype_string, std::string(s));
}

basic_alltype::basic_alltype(const std::string& s) : basic_alltype() { own(alltype_string, s); }
basic_alltype::basic_alltype(const std::vector<bool>& v) : basic_alltype() {
  own(alltype_bool_vector, v);
}
basic_alltype::basic_alltype(const std::vector<int>& v) : basic_alltype() {
  own(alltype_int_vector, v);
}
basic_alltype::basic_alltype(const std::vector<unsigned>& v) : basic_alltype() {
  own(alltype_unsigned_vector, v);
}
basic_alltype::basic_alltype(const std::vector<double>& v) : basic_alltype() {
  own(alltype_double_vector, v);
}
basic_alltype::basic_alltype(const std::vector<interval>& v) : basic_alltype() {
  own(alltype_interval_vector, v);
}
basic_alltype::basic_alltype(const std::vector<std::string>& v) : basic_alltype() {
  own(alltype_string_vector, v);
}
basic_alltype::basic_alltype(const linalg::matrix<double>& m) : basic_alltype() {
  own(alltype_double_matrix, m);
}
basic_alltype::basic_alltype(const linalg::matrix<int>& m) : basic_alltype() {
  own(alltype_int_matrix, m);
}
basic_alltype::basic_alltype(const linalg::matrix<interval>& m) : basic_alltype() {
  own(alltype_interval_matrix, m);
}
basic_alltype::basic_alltype(const linalg::matrix<std::string>& m) : basic_alltype() {
  own(alltype_string_matrix, m);
}

// With a matching kind, assigns into the existing vector, which can reuse its storage and keeps
// references to the vector object valid. Otherwise a new value is built and moved in, and the old
// vector or other payload is freed.
template <class V>
void basic_alltype::refill(alltype_kind k, const V& v) {
  if (kind_ == k) {
    held<V>() = v;
    return;
  }
  *this = basic_alltype(v);
}

void basic_alltype::assign(const std::vector<unsigned>& v) { refill(alltype_unsigned_vector, v); }
void basic_alltype::assign(const std::vector<double>& v) { refill(alltype_double_vector, v); }
void basic_alltype::assign(const std::vector<interval>& v) { refill(alltype_interval_vector, v); }

std::string basic_alltype::type_name() const { return __basic_alltype_name[kind_ + 5]; }

void basic_alltype::raise_mismatch(alltype_kind requested, const char* prefix) const {
  throw api_exception(api_data_error, std::string(prefix) + __basic_alltype_name[requested + 5] +
                                          " requested, type was " + type_name());
}

void basic_alltype::raise_kind_mismatch(alltype_kind requested) const {
  raise_mismatch(requested, prefix_any);
}

// Requires an interval exactly; a stored double is not widened to a point interval.
interval basic_alltype::ni() const {
  if (kind_ != alltype_interval) raise_kind_mismatch(alltype_interval);
  return interval(payload_.bounds[0], payload_.bounds[1]);
}

double basic_alltype::nd() const {
  if (kind_ != alltype_double) raise_kind_mismatch(alltype_double);
  return payload_.d;
}

bool basic_alltype::nb() const {
  if (kind_ != alltype_bool) raise_kind_mismatch(alltype_bool);
  return payload_.b;
}

// Accepts an unsigned value up to INT_MAX without changing the stored kind: unsigned 7 is returned
// as 7, while INT_MAX + 1 throws.
int basic_alltype::nn() const {
  if (kind_ == alltype_int) return payload_.n;
  if (kind_ != alltype_unsigned) raise_mismatch(alltype_int, prefix_integer);
  if (payload_.u > static_cast<unsigned>(INT_MAX))
    throw api_exception(api_data_error,
                        "api/basic_alltype/nn() Unsigned integer out of range for signed integer");
  return static_cast<int>(payload_.u);
}

// Mirrors nn: a stored int is accepted when it is not negative, so 0 passes and -1 throws.
unsigned basic_alltype::nu() const {
  if (kind_ == alltype_unsigned) return payload_.u;
  if (kind_ != alltype_int) raise_mismatch(alltype_unsigned, prefix_integer);
  if (payload_.n < 0)
    throw api_exception(api_data_error,
                        "api/basic_alltype/nu(): Signed integer out of range for unsigned integer");
  return static_cast<unsigned>(payload_.n);
}

bool basic_alltype::holds_empty_vector() const {
  // Stays false for scalars, strings, matrices and the empty kind, so none of these can turn into
  // an empty vector.
  bool is_empty = false;
  with_vector_type(kind_, [&](auto tag) {
      using V = typename decltype(tag)::type;
      is_empty = held<V>().empty();
    });
  return is_empty;
}

// An empty vector of another element type becomes an empty vector of V; the
// new payload is built before the old one goes.
template <class V>
const V& basic_alltype::vector_as(alltype_kind requested, const char* prefix) const {
  if (kind_ == requested) return held<V>();
  if (!holds_empty_vector()) raise_mismatch(requested, prefix);
  // This relies on raise_mismatch throwing; only an empty vector gets here, so no elements are
  // lost by the replacement.
  auto* fresh = new V();
  replace(fresh, requested);
  return *fresh;
}

// Converts a non-empty vector of From into one of To, element by element; an
// element that does not fit raises the range error and leaves the value as it was.
template <class To, class From>
void basic_alltype::convert_vector(alltype_kind target, const char* range_message) const {
  const auto& source = held<std::vector<From>>();
  // The unique_ptr frees the partial result if an element is refused. For example, int {1, -1}
  // going to unsigned copies 1, throws at -1, and the value remains a vector<int>.
  auto fresh = std::make_unique<std::vector<To>>();
  fresh->reserve(source.size());
  for (From x : source) {
    bool fits;
    // A signed source can only fail by being negative, an unsigned one only by exceeding INT_MAX.
    // Testing before the cast keeps the number unchanged.
    if constexpr (std::is_signed_v<From>)
      fits = x >= 0;
    else
      fits = x <= static_cast<unsigned>(INT_MAX);
    if (!fits) throw api_exception(api_data_error, range_message);
    fresh->push_back(static_cast<To>(x));
  }
  // Must follow the loop, since source refers to the payload that replace deletes.
  replace(fresh.release(), target);
}

const std::vector<bool>& basic_alltype::b() const {
  return vector_as<std::vector<bool>>(alltype_bool_vector, prefix_any);
}

const std::vector<int>& basic_alltype::n() const {
  // Converts the stored vector itself, so later calls find the int kind and return directly. Empty
  // vectors are left to vector_as, which accepts any element type.
  if (kind_ == alltype_unsigned_vector && !holds_empty_vector())
    convert_vector<int, unsigned>(
        alltype_int_vector,
        "api/basic_alltype/n() Unsigned integer out of range for signed integer");
  return vector_as<std::vector<int>>(alltype_int_vector, prefix_integer);
}

const std::vector<unsigned>& basic_alltype::u() const {
  // The reverse of n: alternating the two accessors on a non-empty vector converts it again at
  // each change.
  if (kind_ == alltype_int_vector && !holds_empty_vector())
    convert_vector<unsigned, int>(
        alltype_unsigned_vector,
        "api/basic_alltype/u(): Signed integer out of range for unsigned integer");
  return vector_as<std::vector<unsigned>>(alltype_unsigned_vector, prefix_integer);
}

const std::vector<double>& basic_alltype::d() const {
  return vector_as<std::vector<double>>(alltype_double_vector, prefix_any);
}

const std::vector<interval>& basic_alltype::i() const {
  return vector_as<std::vector<interval>>(alltype_interval_vector, prefix_any);
}

const std::vector<std::string>& basic_alltype::sv() const {
  return vector_as<std::vector<std::string>>(alltype_string_vector, prefix_any);
}

// Unlike vector_as, makes no exception for empty contents: an empty matrix<int> requested as
// matrix<double> still throws.
template <class V>
const V& basic_alltype::exact(alltype_kind requested) const {
  if (kind_ != requested) raise_kind_mismatch(requested);
  return held<V>();
}

const std::string& basic_alltype::s() const {
  return exact<std::string>(alltype_string);
}
const linalg::matrix<double>& basic_alltype::m() const {
  return exact<linalg::matrix<double>>(alltype_double_matrix);
}
const linalg::matrix<int>& basic_alltype::nm() const {
  return exact<linalg::matrix<int>>(alltype_int_matrix);
}
const linalg::matrix<interval>& basic_alltype::im() const {
  return exact<linalg::matrix<interval>>(alltype_interval_matrix);
}
const linalg::matrix<std::string>& basic_alltype::sm() const {
  return exact<linalg::matrix<std::string>>(alltype_string_matrix);
}

}  // namespace zeph
