// The search's global information in the table "global info".

#include "platform/core/global_info.hpp"

#include <typeinfo>
#include <vector>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"

namespace zeph {

namespace {

// Reads the column into out when it holds a T.
template <class T>
bool read_as(kelp::column_cell const& column, basic_alltype& out) {
  // The typed view is null when the column holds another type, and out is then left untouched, so
  // a caller can try one type after another on the same cell.
  auto const* typed = column.as<T>();
  if (typed == nullptr) return false;
  T value{};
  typed->get(value);
  out = basic_alltype(value);
  return true;
}

// Picks the column type from the value's kind, so a later read finds the entry under the same C++
// type: an int 3 is stored as typed_col<int> and comes back as an int, not as 3.0.
kelp::_KELP_col column_of(basic_alltype const& value) {
  switch (value.kind()) {
    case alltype_double: return kelp::_KELP_col(kelp::typed_col<double>(value.nd()));
    case alltype_int: return kelp::_KELP_col(kelp::typed_col<int>(value.nn()));
    case alltype_unsigned: return kelp::_KELP_col(kelp::typed_col<unsigned>(value.nu()));
    case alltype_bool: return kelp::_KELP_col(kelp::typed_col<bool>(value.nb()));
    case alltype_string: return kelp::_KELP_col(kelp::typed_col<std::string>(value.s()));
    default:
      throw api_exception(api_data_error,
                          "global info: only numbers, truth values and texts can be stored");
  }
}

kelp::standard_table& global_info_table(kelp::database const& db) {
  kelp::standard_table* table = db.table(global_info_table_name);
  if (table == nullptr)
    throw api_exception(api_data_error, "global info: the database has no table \"global info\"");
  return *table;
}

}  // namespace

basic_alltype read_global_info(kelp::database const& db, std::string const& name) {
  kelp::standard_table const* table = db.table(global_info_table_name);
  // Row id 0 means that the table has no row yet. Reading treats a missing table or row as an
  // absent entry, whereas writing to a database without the table throws.
  if (table == nullptr || table->first_row() == 0) return basic_alltype();
  kelp::colinfo info;
  table->get_colinfo(name, info);
  bool error = false;
  kelp::_KELP_row const& row = table->get_row(table->first_row(), error);
  auto const value = row.columns.find(std::get<1>(info));
  basic_alltype out;
  if (!std::get<0>(info) || value == row.columns.end()) return out;
  kelp::column_cell const& column = value->second;
  if (read_as<double>(column, out) || read_as<int>(column, out) ||
      read_as<unsigned>(column, out) || read_as<bool>(column, out) ||
      read_as<std::string>(column, out))
    return out;
  return basic_alltype();
}

void write_global_info(kelp::database& db, std::string const& name, basic_alltype const& value) {
  kelp::standard_table& table = global_info_table(db);
  // Built before the table is touched, so a value of an unsupported kind throws while the stored
  // row is still whole.
  kelp::_KELP_col const column = column_of(value);

  // A table row cannot be changed in place: the row is rebuilt with the new
  // entry, under a column of the new value's type.
  kelp::colinfo info;
  // get_colinfo fills info in the left operand, and && guarantees that this happens before the
  // found flag is read on the right. An existing column of another type has to go first: writing
  // an int to an entry kept as double drops the double column.
  if (table.get_colinfo(name, info) != column.get()->return_type_id() && std::get<0>(info))
    table.drop_col(name);
  std::vector<std::string> names;
  std::vector<kelp::_KELP_col> kept;
  unsigned long long const old_row = table.first_row();
  if (old_row != 0) {
    bool error = false;
    kelp::_KELP_row const& row = table.get_row(old_row, error);
    for (auto const& [col_name, col_id] : table.column_list()) {
      auto const entry = row.columns.find(col_id);
      // The old value of this entry is left out because the new one is appended below; columns
      // without a cell in this row stay absent.
      if (col_name == name || entry == row.columns.end()) continue;
      names.push_back(col_name);
      kept.emplace_back(entry->second);
    }
  }
  names.push_back(name);
  kept.push_back(column);

  std::vector<kelp::named_col> entries;
  // The entries hold pointers into names and kept, so both vectors must be complete here: a later
  // push_back could reallocate them and leave the pointers dangling.
  for (std::size_t k = 0; k < names.size(); ++k) entries.emplace_back(&names[k], &kept[k]);
  if (old_row != 0) table.remove(old_row);
  unsigned long long new_row = 0;
  if (!table.insert(entries, new_row))
    throw api_exception(api_data_error, "global info: the table \"global info\" refused the entry");
}

basic_alltype work_node::global_info(std::string const& name) const {
  if (!dbase) return basic_alltype();
  return read_global_info(**dbase, name);
}

basic_alltype work_node::global_info(char const* name) const {
  // Constructing a std::string from a null pointer is undefined, so a null name is answered as an
  // absent entry.
  if (name == nullptr) return basic_alltype();
  return global_info(std::string(name));
}

}  // namespace zeph
