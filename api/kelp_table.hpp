#pragma once
// kelp tables: the operations that views and clients call on a table, and the
// standard in-memory table. Rows have 64-bit ids; id 0 never names a row, so
// it can mark "no row" in positions and in the row walk.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "api/kelp_dbt_row.hpp"
#include "api/kelp_row.hpp"
#include "platform/core/block_pool.hpp"

namespace kelp {

// (table id, row or column id); (0, 0) stands past the end or before the start.
using position = std::pair<unsigned, unsigned long long>;
inline constexpr position null_position{0, 0};

// What a table knows of a column: (known, column id, flags).
using colinfo = std::tuple<bool, unsigned long long, _KELP_colflags>;

// One (name, value) entry of a row handed to a table for insertion.
using named_col = std::pair<std::string const*, _KELP_col const*>;

class _KELP_table {
 public:
  _KELP_table() = default;
  _KELP_table(_KELP_table const&) = delete;
  _KELP_table& operator=(_KELP_table const&) = delete;
  virtual ~_KELP_table() = default;

  // Fills `info` and returns the column's value type (void when unknown).
  virtual std::type_info const& get_colinfo(std::string const& name, colinfo& info) const = 0;
  // (name, id) of every column, in the table's column order.
  virtual std::vector<std::pair<std::string, unsigned long long>> column_list() const = 0;
  virtual bool has_default(unsigned long long col) const = 0;
  // `error` is true when the column is unknown or has no default.
  virtual _KELP_col const& get_def(unsigned long long col, bool& error) const = 0;
  // Removes the column from the table and from every row; false when unknown.
  virtual bool drop_col(std::string const& name) = 0;

  // The row walk goes by row id, so removing rows never invalidates it:
  // 0 is returned at either end; prev_row(0) starts from the last row.
  virtual unsigned long long first_row() const = 0;
  virtual unsigned long long next_row(unsigned long long row) const = 0;
  virtual unsigned long long prev_row(unsigned long long row) const = 0;
  virtual std::size_t row_count() const = 0;

  // On success `new_id` is the new row's id; a refused row changes nothing and
  // leaves `new_id` 0.
  virtual bool insert(std::vector<named_col> const& row, unsigned long long& new_id) = 0;
  bool insert(zeph::dbt_row const& row, unsigned long long& new_id);
  // The same, but the row's values may be moved into the table instead of
  // copied (a delta's value is a deep copy of the whole change).
  virtual bool insert(zeph::dbt_row&& row, unsigned long long& new_id);
  // False, and nothing changes, when the row is not (or no longer) there.
  virtual bool remove(unsigned long long row) = 0;
  // `error` is true (and the shared empty row returned) when there is no such row.
  virtual _KELP_row const& get_row(unsigned long long row, bool& error) const = 0;
  virtual bool row_has_col(unsigned long long row, unsigned long long col) const = 0;
};

// The database's table: columns with flags and defaults, rows in id order.
class _KELP_standardtable : public _KELP_table {
 public:
  // False, and nothing changes, when the table already has a column of that name.
  bool add_col(std::string const& name, _KELP_col const& column, _KELP_colflags const& flags) {
    if (col_names.count(name)) return false;
    ++last_col_id;
    col_names.emplace(name, last_col_id);
    cols.emplace(last_col_id, std::make_pair(flags, column));
    ++col_count;
    return true;
  }

  std::type_info const& get_colinfo(std::string const& name, colinfo& info) const override;
  std::vector<std::pair<std::string, unsigned long long>> column_list() const override;
  bool has_default(unsigned long long col) const override;
  _KELP_col const& get_def(unsigned long long col, bool& error) const override;
  bool drop_col(std::string const& name) override;

  unsigned long long first_row() const override;
  unsigned long long next_row(unsigned long long row) const override;
  unsigned long long prev_row(unsigned long long row) const override;
  std::size_t row_count() const override;

  using _KELP_table::insert;
  bool insert(std::vector<named_col> const& row, unsigned long long& new_id) override;
  bool insert(zeph::dbt_row&& row, unsigned long long& new_id) override;
  bool remove(unsigned long long row) override;
  _KELP_row const& get_row(unsigned long long row, bool& error) const override;
  bool row_has_col(unsigned long long row, unsigned long long col) const override;

  // The id given to the most recently added column.
  unsigned long long last_col_id = 0;
  std::uint32_t col_count = 0;
  std::map<std::string, unsigned long long> col_names;
  // id -> (flags, the column's default, or for a column without a default a
  // value that fixes the column's type)
  std::map<unsigned long long, std::pair<_KELP_colflags, _KELP_col>> cols;

 private:
  // Decides, before anything changes, whether the row is accepted; collects
  // the names that are new to the table with the value that fixes their type.
  // ids receives the column id of each entry, 0 for a name new to the table.
  bool check_row(std::vector<named_col> const& row, std::map<std::string, _KELP_col const*>& new_cols,
                 std::vector<unsigned long long>& ids) const;
  // check_row, then the names new to the table become columns; false (and
  // nothing changes) when the row is refused. ids receives the column id of
  // each entry.
  bool admit(std::vector<named_col> const& row, std::vector<unsigned long long>& ids);
  // Files a checked row under the next row id, which it answers.
  unsigned long long file(_KELP_row&& stored);

  unsigned long long last_row_id_ = 0;
  // The search keeps a row of "search info" for every open box: the rows'
  // tree nodes come from a pool.
  std::map<unsigned long long, _KELP_row, std::less<unsigned long long>,
           zeph::pooled_allocator<std::pair<unsigned long long const, _KELP_row>>>
      rows_;
};

// The table type handed to clients that add columns (the comparison hooks).
class standard_table : public _KELP_standardtable {};

}  // namespace kelp
