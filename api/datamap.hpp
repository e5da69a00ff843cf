#ifndef ZEPH_API_DATAMAP_HPP
#define ZEPH_API_DATAMAP_HPP

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/basic_alltype.hpp"
#include "api/exceptions.hpp"
#include "api/sparse_matrix.hpp"

namespace zeph {

// The order of names that std::less gives (bytes compared as unsigned
// chars), told by the first bytes where they differ, as most names do,
// without a call to compare the whole names.
struct name_order {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (!a.empty() && !b.empty() && a.front() != b.front())
      return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
    return a < b;
  }
};

// Named tagged values. Looking up a name that is absent is no error: it yields
// the shared empty value. Names are looked up as given, without making a
// string of them: requests are built and read on every box.
class datamap : protected std::map<std::string, basic_alltype, name_order> {
  using entries = std::map<std::string, basic_alltype, name_order>;

 public:
  datamap() = default;
  datamap(const datamap&) = default;
  datamap(datamap&&) = default;
  datamap& operator=(const datamap&) = default;
  datamap& operator=(datamap&&) = default;
  virtual ~datamap() = default;

  using entries::begin;
  using entries::const_iterator;
  using entries::empty;
  using entries::end;
  using entries::size;

  const basic_alltype& sfind(std::string_view name) const;

  // out = the stored string, or def when the name is absent or empty; another kind
  // raises the kind mismatch error and leaves out alone. Always true.
  bool retrieve(const std::string& name, std::string& out, const std::string& def) const;

  // Stores a copy of v under name. An existing entry is replaced unless keep_old
  // is set. True when v was stored.
  bool sinsert(std::string_view name, const basic_alltype& v, bool keep_old);
  // The same, moving v in instead of copying it.
  bool sinsert(std::string_view name, basic_alltype&& v, bool keep_old);

  // Makes this a copy of from without the entries named in left_out; the
  // left-out values are never copied.
  void assign_without(const datamap& from, const std::vector<std::string>& left_out);

  // Entry i of the indexed family `name` lives under encode(name, i) ("name[i]").
  std::string encode(const std::string& name, int i) const;
  // Registers (present) or withdraws (!present) index i of the family `name`.
  void update_index(const std::string& name, int i, bool present);
  bool check_index(const std::string& name, int i) const;
  // No entry and no registered index: a default-made map.
  bool holds_nothing() const { return entries::empty() && indices_.empty(); }

 private:
  std::map<std::string, std::set<int>> indices_;
};

// The information an engine returns.
class info_contents : public datamap {};

namespace detail {

// How control_data::assign reads a value as T: through the accessor of T.
template <class T>
decltype(auto) alltype_read(const basic_alltype& v) {
  using linalg::matrix;
  if constexpr (std::is_same_v<T, bool>) return v.nb();
  else if constexpr (std::is_same_v<T, int>) return v.nn();
  else if constexpr (std::is_same_v<T, unsigned>) return v.nu();
  else if constexpr (std::is_same_v<T, double>) return v.nd();
  else if constexpr (std::is_same_v<T, interval>) return v.ni();
  else if constexpr (std::is_same_v<T, std::string>) return v.s();
  else if constexpr (std::is_same_v<T, std::vector<bool>>) return v.b();
  else if constexpr (std::is_same_v<T, std::vector<int>>) return v.n();
  else if constexpr (std::is_same_v<T, std::vector<unsigned>>) return v.u();
  else if constexpr (std::is_same_v<T, std::vector<double>>) return v.d();
  else if constexpr (std::is_same_v<T, std::vector<interval>>) return v.i();
  else if constexpr (std::is_same_v<T, std::vector<std::string>>) return v.sv();
  else if constexpr (std::is_same_v<T, matrix<double>>) return v.m();
  else if constexpr (std::is_same_v<T, matrix<int>>) return v.nm();
  else if constexpr (std::is_same_v<T, matrix<interval>>) return v.im();
  else if constexpr (std::is_same_v<T, matrix<std::string>>) return v.sm();
  else static_assert(sizeof(T) == 0, "no tagged-value kind holds this type");
}

}  // namespace detail

// A request to an engine or module: the service name and named parameters.
class control_data : private datamap {
 public:
  control_data() = default;

  using datamap::begin;
  using datamap::check_index;
  using datamap::empty;
  using datamap::encode;
  using datamap::end;
  using datamap::retrieve;
  using datamap::sfind;
  using datamap::size;

  void service(const char* name) { service_ = name ? name : ""; }
  bool check_service(const char* name) const { return service_ == (name ? name : ""); }

  void set(const char* name, const basic_alltype& v) { sinsert(name, v, false); }
  void set(const char* name, basic_alltype&& v) { sinsert(name, std::move(v), false); }
  // Entry i of the indexed family `name`.
  void set(const char* name, int i, const basic_alltype& v) {
    update_index(name, i, true);
    sinsert(encode(name, i), v, false);
  }
  void unset(const char* name) { erase(name); }
  // The same as set(name, basic_alltype(v)), the entry keeping its storage
  // when it holds a vector of that kind.
  template <class T>
  void renew(const char* name, const std::vector<T>& v) {
    auto entry = find(std::string_view(name));
    if (entry == datamap::end())
      set(name, basic_alltype(v));
    else
      entry->second.assign(v);
  }

  // Optional parameter: out = the entry's value, or def when it is absent or empty.
  template <class T>
  void assign(const char* name, T& out, std::type_identity_t<T> def) const {
    const basic_alltype& v = sfind(name);
    if (v.empty())
      out = def;
    else
      out = detail::alltype_read<T>(v);
  }
  // Required parameter: a missing or empty entry raises api_exception (missing
  // parameter).
  template <class T>
  void assign(const char* name, T& out) const {
    out = detail::alltype_read<T>(required(name));
  }
  void assign(const std::string& name, std::string& out) const { assign(name.c_str(), out); }
  // Required parameters handed out by address, valid while the entry is unchanged.
  template <class T>
  void assign(const char* name, const std::vector<T>*& out) const {
    out = &detail::alltype_read<std::vector<T>>(required(name));
  }
  template <class T>
  void assign(const char* name, const linalg::matrix<T>*& out) const {
    out = &detail::alltype_read<linalg::matrix<T>>(required(name));
  }

 private:
  const basic_alltype& required(const char* name) const;

  std::string service_;
};

}  // namespace zeph

#endif
