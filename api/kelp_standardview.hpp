#pragma once
// The standard view of one table: a snapshot of the table's columns, a sorted
// list of visible rows (duplicates kept) and the context handed to columns.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "api/kelp_view.hpp"

namespace kelp {

class _KELP_standardview : public _KELP_view {
 public:
  _KELP_standardview(unsigned const& table_id, _KELP_table* table, _KELP_context const& context, _V_enum kind);
  _KELP_standardview(unsigned const& table_id, _KELP_table* table, _KELP_context const& context, _V_enum kind,
                     std::vector<unsigned long long> const& rows);
  // Table and context are not owned, so copies share them.
  _KELP_standardview(_KELP_standardview const&) = default;
  _KELP_standardview& operator=(_KELP_standardview const&) = default;
  _KELP_standardview(_KELP_standardview&&) = default;
  _KELP_standardview& operator=(_KELP_standardview&&) = default;
  ~_KELP_standardview() override = default;

  position _next_def_col(unsigned const& table, unsigned long long const& col, void* data) const override;
  position _prev_def_col(unsigned const& table, unsigned long long const& col, void* data) const override;
  void _destroy_def_data(void*& data) const override;
  void* _copy_def_data(void* data) const override;
  position _next_col(unsigned const& table, unsigned long long const& row, unsigned long long const& col,
                     void* data) const override;
  position _prev_col(unsigned const& table, unsigned long long const& row, unsigned long long const& col,
                     void* data) const override;
  void _destroy_col_data(void*& data) const override;
  void* _copy_col_data(void* data) const override;
  position _next_row(unsigned const& table, unsigned long long const& row, void* data) const override;
  position _prev_row(unsigned const& table, unsigned long long const& row, void* data) const override;
  void _destroy_row_data(void*& data) const override;
  void* _copy_row_data(void* data) const override;

  _KELP_view* new_copy() const override;
  void destroy_copy(_KELP_view* view) const override;
  std::type_info const& get_colinfo(std::string const& name, colinfo& info) const override;
  std::type_info const& get_coltype(std::string const& name) const override;
  bool insert(std::vector<std::pair<std::string, _KELP_col>> const& row) override;
  bool remove(position row) override;
  bool has_col(std::string const& name) const override;
  position get_col_id(std::string const& name) const override;
  std::string get_col_name(unsigned long long const& col) const override;
  _KELP_col const& get_raw_col(position const& row, unsigned long long const& col, _KELP_row const*& row_out,
                               bool& error) const override;
  bool add_visible(std::vector<unsigned long long> const& rows) override;
  bool rm_visible(std::vector<unsigned long long> const& rows) override;
  std::ostream& print_col(std::ostream& out, position const& row, unsigned long long const& col,
                          bool& printed) const override;
  _KELP_row const& get_row(position const& row, bool& error) const override;
  _KELP_col const& get_def(position const& col, bool& error) const override;
  _default_iterator_base defaults_begin() const override;
  _default_iterator_base defaults_end() const override;
  _row_iterator_base rows_begin() const override;
  _row_iterator_base rows_end() const override;
  _col_iterator_base cols_begin(unsigned long long const& row) const override;
  _col_iterator_base cols_end(unsigned long long const& row) const override;

  bool is_visible(unsigned long long row) const;
  _V_enum kind() const { return kind_; }
  std::vector<unsigned long long> const& visible_rows() const { return visible_; }

 private:
  // Kinds 0 and 1 show every row while no row is listed.
  bool shows_all_rows() const;
  // Steps from column-list place `from` (exclusive) in direction `dir` to the
  // next column that `accept` takes and records its place; null at either end.
  template <class Accept>
  position step_cols(std::ptrdiff_t from, int dir, std::size_t& place, Accept accept) const;

  _V_enum kind_;
  unsigned table_id_;
  _KELP_table* table_;
  _KELP_context const* context_;
  std::vector<unsigned long long> visible_;
  std::vector<unsigned long long> col_list_;
  std::map<std::string, unsigned long long> col_names_;
  // The row's cell get_raw_col answered last, as a handle.
  mutable _KELP_col raw_;
};

}  // namespace kelp
