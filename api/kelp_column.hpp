#pragma once
// kelp columns: the polymorphic column hierarchy, the owning column handle and
// the named column value of a row under construction.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "api/kelp_value.hpp"

namespace kelp {

class _KELP_context;
class _KELP_row;

class __KELP_colbase {
 public:
  virtual ~__KELP_colbase() = default;
  virtual __KELP_colbase* new_copy() const = 0;
  // A copy made in the room bytes at where (aligned as a pointer) when it
  // fits there and copying it cannot throw, else on the heap as new_copy
  // makes it; the caller tells the two apart by the address answered.
  virtual __KELP_colbase* copy_into(void* /*where*/, std::size_t /*room*/) const { return new_copy(); }
  // Computed columns read their inputs from the context and row handed here.
  virtual void setcontext(_KELP_context const* context, _KELP_row const* row) = 0;
  // The caller owns what it is handed.
  virtual void get_copy(_KELP_alltype_base*& out) const = 0;
  virtual void def_copy(_KELP_alltype_base*& out) const = 0;
  virtual std::type_info const& return_type_id() const = 0;
  virtual std::ostream& print_contents(std::ostream& out) const = 0;

 protected:
  __KELP_colbase() = default;
  __KELP_colbase(__KELP_colbase const&) = default;
  __KELP_colbase& operator=(__KELP_colbase const&) = default;
};

template <class T>
class _KELP_colbase : public __KELP_colbase {
 public:
  virtual void get(T& out) const = 0;
  virtual void def(T& out) const = 0;
  virtual void get_ptr(T const*& out) const = 0;

  virtual void get_copy(T*& out) const {
    auto v = std::make_unique<T>();
    get(*v);
    out = v.release();
  }
  virtual void def_copy(T*& out) const {
    auto v = std::make_unique<T>();
    def(*v);
    out = v.release();
  }
  void get_copy(_KELP_alltype_base*& out) const override {
    T* v = nullptr;
    get_copy(v);
    out = new _KELP_alltype<T>(v);
  }
  void def_copy(_KELP_alltype_base*& out) const override {
    T* v = nullptr;
    def_copy(v);
    out = new _KELP_alltype<T>(v);
  }
  std::type_info const& return_type_id() const override { return typeid(T); }
  std::ostream& print_contents(std::ostream& out) const override { return out; }
};

// A constant column: the value is the same in every row and is its own default.
template <class T>
class _KELP_stdcol : public _KELP_colbase<T> {
 public:
  explicit _KELP_stdcol(T const& value) : value_(value) {}

  __KELP_colbase* new_copy() const override { return new _KELP_stdcol<T>(value_); }
  __KELP_colbase* copy_into(void* where, std::size_t room) const override {
    if constexpr (alignof(_KELP_stdcol) <= alignof(void*) && std::is_nothrow_copy_constructible_v<T>)
      if (sizeof(_KELP_stdcol) <= room) return ::new (where) _KELP_stdcol<T>(value_);
    return new_copy();
  }
  void setcontext(_KELP_context const*, _KELP_row const*) override {}
  void get(T& out) const override { out = value_; }
  void def(T& out) const override { out = value_; }
  void get_ptr(T const*& out) const override { out = &value_; }
  void get_copy(T*& out) const override { out = new T(value_); }
  void def_copy(T*& out) const override { out = new T(value_); }
  using _KELP_colbase<T>::get_copy;
  using _KELP_colbase<T>::def_copy;
  std::ostream& print_contents(std::ostream& out) const override {
    value_traits<T>::print(out, value_);
    return out;
  }

 private:
  T value_;
};

// The constant column type that rows and hooks create.
template <class T>
class typed_col : public _KELP_stdcol<T> {
 public:
  using _KELP_stdcol<T>::_KELP_stdcol;
};

// Owns at most one column; copies are deep, so no two cells share a column.
// A small column (a number's: what the search keeps for every box, a few to
// a row) lives in the cell itself, which saves an allocation and its
// overhead for each; larger ones live on the heap. A table's rows keep their
// values in cells, 16 bytes each; _KELP_col below is the polymorphic handle
// of the same, 8 bytes more.
class column_cell {
 public:
  column_cell() = default;
  explicit column_cell(__KELP_colbase const& column) { hold(column.copy_into(room_, sizeof room_)); }
  // Takes column over without copying it.
  explicit column_cell(std::unique_ptr<__KELP_colbase> column) { hold_on_heap(column.release()); }
  // A column of type C made from args where it stays: in the room when a
  // copy of it would be kept there (see copy_into), else on the heap. A
  // column whose value is large to copy (a change of the box) is made once.
  template <class C, class... A>
  static column_cell made(A&&... args) {
    column_cell column;
    if constexpr (sizeof(C) <= sizeof room_ && alignof(C) <= alignof(void*) &&
                  std::is_nothrow_copy_constructible_v<C>)
      column.hold(::new (column.room_) C(std::forward<A>(args)...));
    else
      column.hold_on_heap(new C(std::forward<A>(args)...));
    return column;
  }
  column_cell(column_cell const& o) {
    if (!o.empty()) hold(o.get()->copy_into(room_, sizeof room_));
  }
  column_cell(column_cell&& o) noexcept { take(o); }
  column_cell& operator=(column_cell const& o) {
    if (this != &o) {
      column_cell copy(o);
      reset();
      take(copy);
    }
    return *this;
  }
  column_cell& operator=(column_cell&& o) noexcept {
    if (this != &o) {
      reset();
      take(o);
    }
    return *this;
  }
  ~column_cell() { reset(); }

  bool empty() const { return get() == nullptr; }
  __KELP_colbase const* get() const { return holds_in_place() ? in_place() : on_heap(); }
  __KELP_colbase* get() { return holds_in_place() ? in_place() : on_heap(); }
  // The column as one of type T, or null when it is empty or of another type.
  template <class T>
  _KELP_colbase<T> const* as() const {
    return dynamic_cast<_KELP_colbase<T> const*>(get());
  }

 private:
  // The room holds either a column object that starts at its first byte,
  // or zeros in its first word and the address of a column on the heap (or
  // null) in its second: a cell takes 16 bytes where a pointer beside the
  // room took 24 (the search keeps a row of cells for each open box). A
  // column is kept in place only when its first word, which its type's
  // bookkeeping fills, is not zero.
  static constexpr std::size_t word = sizeof(void*);

  static_assert(sizeof(std::uintptr_t) == word);

  bool holds_in_place() const {
    std::uintptr_t first = 0;
    std::memcpy(&first, room_, word);
    return first != 0;
  }
  __KELP_colbase* in_place() const {
    return std::launder(reinterpret_cast<__KELP_colbase*>(const_cast<unsigned char*>(room_)));
  }
  __KELP_colbase* on_heap() const {
    __KELP_colbase* column = nullptr;
    std::memcpy(&column, room_ + word, word);
    return column;
  }
  void hold_on_heap(__KELP_colbase* column) noexcept {
    std::memset(room_, 0, word);
    std::memcpy(room_ + word, &column, word);
  }
  // Keeps the copy that copy_into answered: in place when it starts at the
  // room and can be told from a heap address, else on the heap.
  void hold(__KELP_colbase* copy) {
    if (static_cast<void*>(copy) != static_cast<void*>(room_)) {
      hold_on_heap(copy);
    } else if (!holds_in_place()) {
      std::unique_ptr<__KELP_colbase> moved;
      try {
        moved.reset(copy->new_copy());
      } catch (...) {
        copy->~__KELP_colbase();
        hold_on_heap(nullptr);
        throw;
      }
      copy->~__KELP_colbase();
      hold_on_heap(moved.release());
    }
  }
  void reset() noexcept {
    if (holds_in_place())
      in_place()->~__KELP_colbase();
    else
      delete on_heap();
    hold_on_heap(nullptr);
  }
  // Takes o's column, leaving o empty; one held in place is copied into
  // this cell's room, which cannot throw (copy_into placed it only so).
  void take(column_cell& o) noexcept {
    if (o.holds_in_place()) {
      hold(o.in_place()->copy_into(room_, sizeof room_));
      o.reset();
    } else {
      hold_on_heap(o.on_heap());
      o.hold_on_heap(nullptr);
    }
  }

  alignas(void*) unsigned char room_[2 * word] = {};
};

// The handle the data model passes columns in: a cell with a virtual
// destructor. Rows keep cells; a handle and a cell copy and move into each
// other.
class _KELP_col : public column_cell {
 public:
  _KELP_col() = default;
  using column_cell::column_cell;
  explicit _KELP_col(column_cell const& cell) : column_cell(cell) {}
  explicit _KELP_col(column_cell&& cell) noexcept : column_cell(std::move(cell)) {}
  _KELP_col(_KELP_col const&) = default;
  _KELP_col(_KELP_col&&) noexcept = default;
  _KELP_col& operator=(_KELP_col const&) = default;
  _KELP_col& operator=(_KELP_col&&) noexcept = default;
  virtual ~_KELP_col() = default;

  template <class C, class... A>
  static _KELP_col made(A&&... args) {
    return _KELP_col(column_cell::made<C>(std::forward<A>(args)...));
  }
};

// Two flags of a table column: a required column must get a value in every
// inserted row; a column with a default answers for rows that lack a value.
struct _KELP_colflags {
  _KELP_colflags() = default;
  _KELP_colflags(bool required_, bool has_default_) : required(required_), has_default(has_default_) {}
  bool operator==(_KELP_colflags const&) const = default;
  bool required = false;
  bool has_default = false;
};

// One named column value of a row under construction.
class col_spec {
 public:
  col_spec(std::string name_, _KELP_col const& column_) : name(std::move(name_)), column(column_) {}
  col_spec(std::string name_, _KELP_col&& column_) : name(std::move(name_)), column(std::move(column_)) {}
  col_spec(col_spec const&) = default;
  col_spec(col_spec&&) noexcept = default;
  col_spec& operator=(col_spec const&) = default;
  col_spec& operator=(col_spec&&) noexcept = default;
  virtual ~col_spec() = default;

  std::string name;
  _KELP_col column;
};

}  // namespace kelp
