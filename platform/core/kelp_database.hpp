#pragma once
// The in-memory kelp database: named tables with 32-bit ids. Table id 0 never
// names a table, so positions can use it for "none".

#include <map>
#include <memory>
#include <string>

#include "api/kelp_table.hpp"

namespace kelp {

class database {
 public:
  database() = default;
  database(database const&) = delete;
  database& operator=(database const&) = delete;
  database(database&&) noexcept = default;
  database& operator=(database&&) noexcept = default;
  ~database() = default;

  // Creates an empty table and returns its id; a name already in use raises
  // zeph::api_exception.
  unsigned add_table(std::string const& name);
  // Null when there is no such table.
  standard_table* table(unsigned id) const;
  standard_table* table(std::string const& name) const;
  // 0 when there is no table of that name.
  unsigned table_id(std::string const& name) const;
  std::map<std::string, unsigned> const& table_names() const { return names_; }
  std::map<unsigned, std::unique_ptr<standard_table>> const& tables() const { return tables_; }

  // Removes one row; false, and nothing changes, when the table or row is gone.
  bool remove_row(unsigned table_id, unsigned long long row);

 private:
  unsigned last_table_id_ = 0;
  std::map<std::string, unsigned> names_;
  std::map<unsigned, std::unique_ptr<standard_table>> tables_;
};

}  // namespace kelp
