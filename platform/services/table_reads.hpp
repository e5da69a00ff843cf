#pragma once
// Typed reads of one cell of a kelp table, falling back to the column's
// default when the row has no value of its own.

#include <string>

#include "api/kelp_table.hpp"

namespace zeph {

// False when the table has no such column or row, the cell has no value
// and no default, or the value is of another type.
template <class T>
bool read_cell(kelp::standard_table const& table, unsigned long long row, std::string const& column,
               T& out) {
  auto const col = table.col_names.find(column);
  if (col == table.col_names.end()) return false;
  bool missing = false;
  kelp::_KELP_row const& r = table.get_row(row, missing);
  if (missing) return false;
  auto const cell = r.columns.find(col->second);
  kelp::column_cell const* value = nullptr;
  if (cell != r.columns.end()) {
    value = &cell->second;
  } else {
    value = &table.get_def(col->second, missing);
    if (missing) return false;
  }
  auto const* typed = value->as<T>();
  if (typed == nullptr) return false;
  typed->get(out);
  return true;
}

}  // namespace zeph
