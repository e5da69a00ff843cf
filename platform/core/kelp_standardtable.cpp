// The in-memory standard table: column definitions with flags and defaults, and
// rows in id order. Row ids are never reused, so an id kept by a client never
// comes to name another row.

#include <algorithm>
#include <iterator>

#include "api/kelp_table.hpp"

namespace kelp {

namespace {

std::vector<named_col> entries_of(zeph::dbt_row const& row) {
  std::vector<named_col> entries;
  entries.reserve(row.columns.size());
  for (col_spec const& spec : row.columns) entries.emplace_back(&spec.name, &spec.column);
  return entries;
}

}  // namespace

bool _KELP_table::insert(zeph::dbt_row const& row, unsigned long long& new_id) {
  return insert(entries_of(row), new_id);
}

bool _KELP_table::insert(zeph::dbt_row&& row, unsigned long long& new_id) {
  return insert(static_cast<zeph::dbt_row const&>(row), new_id);
}

std::type_info const& _KELP_standardtable::get_colinfo(std::string const& name, colinfo& info) const {
  auto id = col_names.find(name);
  if (id == col_names.end()) {
    info = colinfo(false, 0, _KELP_colflags(false, false));
    return typeid(void);
  }
  auto const& [flags, column] = cols.at(id->second);
  info = colinfo(true, id->second, flags);
  return column.empty() ? typeid(void) : column.get()->return_type_id();
}

std::vector<std::pair<std::string, unsigned long long>> _KELP_standardtable::column_list() const {
  // Column ids grow with every added column, so id order is the order of addition.
  std::map<unsigned long long, std::string> by_id;
  for (auto const& [name, id] : col_names) by_id.emplace(id, name);
  std::vector<std::pair<std::string, unsigned long long>> out;
  out.reserve(by_id.size());
  for (auto const& [id, name] : by_id) out.emplace_back(name, id);
  return out;
}

bool _KELP_standardtable::has_default(unsigned long long col) const {
  auto c = cols.find(col);
  return c != cols.end() && c->second.first.has_default && !c->second.second.empty();
}

_KELP_col const& _KELP_standardtable::get_def(unsigned long long col, bool& error) const {
  error = !has_default(col);
  return error ? ___empty_col_return : cols.at(col).second;
}

bool _KELP_standardtable::drop_col(std::string const& name) {
  auto id = col_names.find(name);
  if (id == col_names.end()) return false;
  for (auto& [row_id, row] : rows_) row.columns.erase(id->second);
  cols.erase(id->second);
  col_names.erase(id);
  --col_count;
  return true;
}

unsigned long long _KELP_standardtable::first_row() const { return rows_.empty() ? 0 : rows_.begin()->first; }

unsigned long long _KELP_standardtable::next_row(unsigned long long row) const {
  auto next = rows_.upper_bound(row);
  return next == rows_.end() ? 0 : next->first;
}

unsigned long long _KELP_standardtable::prev_row(unsigned long long row) const {
  auto after = row == 0 ? rows_.end() : rows_.lower_bound(row);
  return after == rows_.begin() ? 0 : std::prev(after)->first;
}

std::size_t _KELP_standardtable::row_count() const { return rows_.size(); }

bool _KELP_standardtable::check_row(std::vector<named_col> const& row,
                                    std::map<std::string, _KELP_col const*>& new_cols,
                                    std::vector<unsigned long long>& ids) const {
  // The required columns the row gives, each once: a row is checked on every
  // insert, so this stays a flat list rather than a map.
  std::vector<unsigned long long> given_required;
  ids.clear();
  ids.reserve(row.size());
  for (auto const& [name, column] : row) {
    if (!name || !column || column->empty()) return false;
    auto id = col_names.find(*name);
    if (id == col_names.end()) {
      // A later entry of the same name replaces an earlier one, type and all.
      new_cols[*name] = column;
      ids.push_back(0);
      continue;
    }
    ids.push_back(id->second);
    auto const& [flags, typed] = cols.at(id->second);
    if (!typed.empty() && typed.get()->return_type_id() != column->get()->return_type_id()) return false;
    if (flags.required) given_required.push_back(id->second);
  }
  std::sort(given_required.begin(), given_required.end());
  auto const distinct = static_cast<std::size_t>(
      std::unique(given_required.begin(), given_required.end()) - given_required.begin());
  std::size_t required = 0;
  for (auto const& [id, def] : cols) required += def.first.required ? 1 : 0;
  return distinct == required;
}

bool _KELP_standardtable::admit(std::vector<named_col> const& row, std::vector<unsigned long long>& ids) {
  std::map<std::string, _KELP_col const*> new_cols;
  if (!check_row(row, new_cols, ids)) return false;
  if (new_cols.empty()) return true;
  // A name the table does not know becomes a column without a default, typed
  // by the value given, so no value handed in is lost.
  for (auto const& [name, column] : new_cols) add_col(name, *column, _KELP_colflags(false, false));
  for (std::size_t k = 0; k < row.size(); ++k)
    if (ids[k] == 0) ids[k] = col_names.at(*row[k].first);
  return true;
}

unsigned long long _KELP_standardtable::file(_KELP_row&& stored) {
  rows_.emplace(++last_row_id_, std::move(stored));
  return last_row_id_;
}

// A later entry of a name replaces an earlier one in both insertions.
bool _KELP_standardtable::insert(std::vector<named_col> const& row, unsigned long long& new_id) {
  new_id = 0;
  std::vector<unsigned long long> ids;
  if (!admit(row, ids)) return false;
  _KELP_row stored;
  stored.columns.reserve(row.size());
  for (std::size_t k = 0; k < row.size(); ++k) stored.columns[ids[k]] = *row[k].second;
  new_id = file(std::move(stored));
  return true;
}

bool _KELP_standardtable::insert(zeph::dbt_row&& row, unsigned long long& new_id) {
  new_id = 0;
  std::vector<unsigned long long> ids;
  if (!admit(entries_of(row), ids)) return false;
  _KELP_row stored;
  stored.columns.reserve(row.columns.size());
  auto id = ids.begin();
  for (col_spec& spec : row.columns) stored.columns[*id++] = std::move(spec.column);
  new_id = file(std::move(stored));
  return true;
}

bool _KELP_standardtable::remove(unsigned long long row) { return rows_.erase(row) > 0; }

_KELP_row const& _KELP_standardtable::get_row(unsigned long long row, bool& error) const {
  auto r = rows_.find(row);
  error = r == rows_.end();
  return error ? ___empty_row_return : r->second;
}

bool _KELP_standardtable::row_has_col(unsigned long long row, unsigned long long col) const {
  auto r = rows_.find(row);
  return r != rows_.end() && r->second.columns.count(col);
}

}  // namespace kelp
