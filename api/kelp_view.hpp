#pragma once
// kelp views: what one client sees of one table (columns, visible rows,
// defaults, evaluation context), with iterators over defaults, the columns of a
// row and the visible rows.

#include <ostream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "api/kelp_table.hpp"

namespace kelp {

// View kind, compared as a number:
//  0: all rows visible while the visible-row list is empty; insert and remove allowed;
//  1: as 0 but read-only, and a database view of this kind follows tables added later;
//  any other (work nodes use 3): only listed rows are visible; read-only.
enum _V_enum : int { V_writable = 0, V_readonly = 1, V_listed = 3 };

class _KELP_view {
 private:
  struct _def_steps;
  struct _col_steps;
  struct _row_steps;

 public:
  // An iterator owns its opaque state `data`, which only its view can step,
  // copy and free. Equal positions make equal iterators.
  template <class Steps>
  class _iterator {
   public:
    _iterator() = default;
    _iterator(position pos, unsigned long long row, _KELP_view const* view, void* data)
        : pos_(pos), row_(row), view_(view), data_(data) {}
    _iterator(_iterator const& o)
        : pos_(o.pos_), row_(o.row_), view_(o.view_), data_(o.view_ && o.data_ ? Steps::copy(*o.view_, o.data_) : nullptr) {}
    _iterator(_iterator&& o) noexcept : pos_(o.pos_), row_(o.row_), view_(o.view_), data_(std::exchange(o.data_, nullptr)) {}
    _iterator& operator=(_iterator o) noexcept {
      swap(o);
      return *this;
    }
    virtual ~_iterator() {
      if (view_ && data_) Steps::destroy(*view_, data_);
    }

    _iterator& operator++() {
      if (view_) pos_ = Steps::next(*view_, pos_, row_, data_);
      return *this;
    }
    _iterator& operator--() {
      if (view_) pos_ = Steps::prev(*view_, pos_, row_, data_);
      return *this;
    }
    bool operator==(_iterator const& o) const { return pos_ == o.pos_; }
    position const& pos() const { return pos_; }
    // The row whose columns a column iterator walks.
    unsigned long long row() const { return row_; }
    decltype(auto) operator*() const { return Steps::deref(view_, pos_, row_); }

   private:
    void swap(_iterator& o) noexcept {
      std::swap(pos_, o.pos_);
      std::swap(row_, o.row_);
      std::swap(view_, o.view_);
      std::swap(data_, o.data_);
    }

    position pos_ = null_position;
    unsigned long long row_ = 0;
    _KELP_view const* view_ = nullptr;
    void* data_ = nullptr;
  };
  using _default_iterator_base = _iterator<_def_steps>;
  using _col_iterator_base = _iterator<_col_steps>;
  using _row_iterator_base = _iterator<_row_steps>;

  _KELP_view() = default;
  _KELP_view(_KELP_view const&) = default;
  _KELP_view& operator=(_KELP_view const&) = default;

  virtual position _next_def_col(unsigned const& table, unsigned long long const& col, void* data) const = 0;
  virtual position _prev_def_col(unsigned const& table, unsigned long long const& col, void* data) const = 0;
  virtual void _destroy_def_data(void*&) const {}
  virtual void* _copy_def_data(void* data) const = 0;
  virtual position _next_col(unsigned const& table, unsigned long long const& row, unsigned long long const& col,
                             void* data) const = 0;
  virtual position _prev_col(unsigned const& table, unsigned long long const& row, unsigned long long const& col,
                             void* data) const = 0;
  virtual void _destroy_col_data(void*&) const {}
  virtual void* _copy_col_data(void* data) const = 0;
  virtual position _next_row(unsigned const& table, unsigned long long const& row, void* data) const = 0;
  virtual position _prev_row(unsigned const& table, unsigned long long const& row, void* data) const = 0;
  virtual void _destroy_row_data(void*&) const {}
  virtual void* _copy_row_data(void* data) const = 0;
  virtual ~_KELP_view() = default;

  virtual _KELP_view* new_copy() const = 0;
  virtual void destroy_copy(_KELP_view* view) const = 0;
  virtual std::type_info const& get_colinfo(std::string const& name, colinfo& info) const = 0;
  virtual std::type_info const& get_coltype(std::string const& name) const = 0;
  virtual bool insert(std::vector<std::pair<std::string, _KELP_col>> const& row) = 0;
  virtual bool remove(position row) = 0;
  virtual bool has_col(std::string const& name) const = 0;
  virtual position get_col_id(std::string const& name) const = 0;
  virtual std::string get_col_name(unsigned long long const& col) const = 0;
  // A row keeps its values in cells, not handles: the column answered may be
  // a copy the view holds until its next get_raw_col.
  virtual _KELP_col const& get_raw_col(position const& row, unsigned long long const& col,
                                       _KELP_row const*& row_out, bool& error) const = 0;
  virtual bool add_visible(std::vector<unsigned long long> const& rows) = 0;
  virtual bool rm_visible(std::vector<unsigned long long> const& rows) = 0;
  virtual std::ostream& print_col(std::ostream& out, position const& row, unsigned long long const& col,
                                  bool& printed) const = 0;
  virtual _KELP_row const& get_row(position const& row, bool& error) const = 0;
  virtual _KELP_col const& get_def(position const& col, bool& error) const = 0;
  virtual _default_iterator_base defaults_begin() const = 0;
  virtual _default_iterator_base defaults_end() const = 0;
  virtual _row_iterator_base rows_begin() const = 0;
  virtual _row_iterator_base rows_end() const = 0;
  virtual _col_iterator_base cols_begin(unsigned long long const& row) const = 0;
  virtual _col_iterator_base cols_end(unsigned long long const& row) const = 0;
};

// How each iterator kind steps, copies, frees and reads through its view.
struct _KELP_view::_def_steps {
  static position next(_KELP_view const& v, position const& p, unsigned long long, void* d) {
    return v._next_def_col(p.first, p.second, d);
  }
  static position prev(_KELP_view const& v, position const& p, unsigned long long, void* d) {
    return v._prev_def_col(p.first, p.second, d);
  }
  static void* copy(_KELP_view const& v, void* d) { return v._copy_def_data(d); }
  static void destroy(_KELP_view const& v, void*& d) { v._destroy_def_data(d); }
  static _KELP_col const& deref(_KELP_view const* v, position const& p, unsigned long long) {
    bool error = false;
    return v ? v->get_def(p, error) : ___empty_col_return;
  }
};

struct _KELP_view::_col_steps {
  static position next(_KELP_view const& v, position const& p, unsigned long long row, void* d) {
    return v._next_col(p.first, row, p.second, d);
  }
  static position prev(_KELP_view const& v, position const& p, unsigned long long row, void* d) {
    return v._prev_col(p.first, row, p.second, d);
  }
  static void* copy(_KELP_view const& v, void* d) { return v._copy_col_data(d); }
  static void destroy(_KELP_view const& v, void*& d) { v._destroy_col_data(d); }
  static _KELP_col const& deref(_KELP_view const* v, position const& p, unsigned long long row) {
    bool error = false;
    _KELP_row const* row_out = nullptr;
    return v ? v->get_raw_col(position(p.first, row), p.second, row_out, error) : ___empty_col_return;
  }
};

struct _KELP_view::_row_steps {
  static position next(_KELP_view const& v, position const& p, unsigned long long, void* d) {
    return v._next_row(p.first, p.second, d);
  }
  static position prev(_KELP_view const& v, position const& p, unsigned long long, void* d) {
    return v._prev_row(p.first, p.second, d);
  }
  static void* copy(_KELP_view const& v, void* d) { return v._copy_row_data(d); }
  static void destroy(_KELP_view const& v, void*& d) { v._destroy_row_data(d); }
  static _KELP_row const& deref(_KELP_view const* v, position const& p, unsigned long long) {
    bool error = false;
    return v ? v->get_row(p, error) : ___empty_row_return;
  }
};

// The name under which clients hold a view of one table.
using view = _KELP_view;

}  // namespace kelp
