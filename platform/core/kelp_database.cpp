// The in-memory table database.

#include "platform/core/kelp_database.hpp"

#include "api/exceptions.hpp"

namespace kelp {

// Each table is found by name in two steps, name to id in one map and id to table in the other,
// and add_table fills both.
unsigned database::add_table(std::string const& name) {
  if (names_.count(name))
    throw zeph::api_exception(zeph::api_data_error, "kelp::database::add_table: table '" + name + "' exists already");
  // Incremented before use, so the first table gets id 1 and 0 stays free.
  unsigned id = ++last_table_id_;
  names_.emplace(name, id);
  tables_.emplace(id, std::make_unique<standard_table>());
  return id;
}

standard_table* database::table(unsigned id) const {
  auto t = tables_.find(id);
  return t == tables_.end() ? nullptr : t->second.get();
}

// An unknown name becomes id 0, which matches no table, so the result is null.
standard_table* database::table(std::string const& name) const { return table(table_id(name)); }

unsigned database::table_id(std::string const& name) const {
  auto n = names_.find(name);
  return n == names_.end() ? 0 : n->second;
}

bool database::remove_row(unsigned table_id, unsigned long long row) {
  standard_table* t = table(table_id);
  return t && t->remove(row);
}

}  // namespace kelp
