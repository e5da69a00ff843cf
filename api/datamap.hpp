#ifndef ZEPH_API_DATAMAP_HPP
#define ZEPH_API_DATAMAP_HPP

#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/basic_alltype.hpp"
#include "api/exceptions.hpp"
#include "api/sparse_matrix.hpp"

namespace zeph {

// Named tagged values. Looking up a name that is absent is no error: it yields
// the shared empty value.
class datamap : protected std::map<std::string, basic_alltype> {
  using entries = std::map<std::string, basic_alltype>;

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

  const basic_alltype& sfind(const std::string& name) const;

  // out = the stored string, or def when the name is absent or empty; another kind
  // raises the kind mismatch error and leaves out alone. Always true.
  bool retrieve(const std::string& name, std::string& out, const std::string& def) const;

  // Stores a copy of v under name. An existing entry is replaced unless keep_old
  // is set. True when v was stored.
  bool sinsert(const std::string& name, const basic_alltype& v, bool keep_old);

  // Entry i of the indexed family `name` lives under encode(name, i) ("name[i]").
  std::string encode(const std::string& name, int i) const;
  // Registers (present) or withdraws (!present) index i of the family `name`.
  void update_index(const std::string& name, int i, bool present);
  bool check_index(const std::string& name, int i) const;

 private:
  std::map<std::string, std::set<int>> indices_;
};

// The information an engine returns.
class info_contents : public datamap {};

namespace detail {

// How control_data::assign reads a value as T: through the accessor of T.
template <class T>
struct alltype_read;
template <>
struct alltype_read<bool> {
  static bool get(const basic_alltype& v) { return v.nb(); }
};
template <>
struct alltype_read<int> {
  static int get(const basic_alltype& v) { return v.nn(); }
};
template <>
struct alltype_read<unsigned> {
  static unsigned get(const basic_alltype& v) { return v.nu(); }
};
template <>
struct alltype_read<double> {
  static double get(const basic_alltype& v) { return v.nd(); }
};
template <>
struct alltype_read<interval> {
  static interval get(const basic_alltype& v) { return v.ni(); }
};
template <>
struct alltype_read<std::string> {
  static const std::string& get(const basic_alltype& v) { return v.s(); }
};
template <>
struct alltype_read<std::vector<bool>> {
  static const std::vector<bool>& get(const basic_alltype& v) { return v.b(); }
};
template <>
struct alltype_read<std::vector<int>> {
  static const std::vector<int>& get(const basic_alltype& v) { return v.n(); }
};
template <>
struct alltype_read<std::vector<unsigned>> {
  static const std::vector<unsigned>& get(const basic_alltype& v) { return v.u(); }
};
template <>
struct alltype_read<std::vector<double>> {
  static const std::vector<double>& get(const basic_alltype& v) { return v.d(); }
};
template <>
struct alltype_read<std::vector<interval>> {
  static const std::vector<interval>& get(const basic_alltype& v) { return v.i(); }
};
template <>
struct alltype_read<std::vector<std::string>> {
  static const std::vector<std::string>& get(const basic_alltype& v) { return v.sv(); }
};
template <>
struct alltype_read<linalg::matrix<double>> {
  static const linalg::matrix<double>& get(const basic_alltype& v) { return v.m(); }
};
template <>
struct alltype_read<linalg::matrix<int>> {
  static const linalg::matrix<int>& get(const basic_alltype& v) { return v.nm(); }
};
template <>
struct alltype_read<linalg::matrix<interval>> {
  static const linalg::matrix<interval>& get(const basic_alltype& v) { return v.im(); }
};
template <>
struct alltype_read<linalg::matrix<std::string>> {
  static const linalg::matrix<std::string>& get(const basic_alltype& v) { return v.sm(); }
};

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
  // Entry i of the indexed family `name`.
  void set(const char* name, int i, const basic_alltype& v) {
    update_index(name, i, true);
    sinsert(encode(name, i), v, false);
  }
  void unset(const char* name) { erase(name); }

  // Optional parameter: out = the entry's value, or def when it is absent or empty.
  template <class T>
  void assign(const char* name, T& out, T def) const {
    const basic_alltype& v = sfind(name);
    if (v.empty())
      out = def;
    else
      out = detail::alltype_read<T>::get(v);
  }
  // Required parameter: a missing or empty entry raises api_exception (missing
  // parameter).
  template <class T>
  void assign(const char* name, T& out) const {
    out = detail::alltype_read<T>::get(required(name));
  }
  void assign(const std::string& name, std::string& out) const { assign(name.c_str(), out); }
  // Required parameters handed out by address, valid while the entry is unchanged.
  template <class T>
  void assign(const char* name, const std::vector<T>*& out) const {
    out = &detail::alltype_read<std::vector<T>>::get(required(name));
  }
  template <class T>
  void assign(const char* name, const linalg::matrix<T>*& out) const {
    out = &detail::alltype_read<linalg::matrix<T>>::get(required(name));
  }

 private:
  const basic_alltype& required(const char* name) const;

  std::string service_;
};

}  // namespace zeph

#endif
