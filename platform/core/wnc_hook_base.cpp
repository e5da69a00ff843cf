// Removing a comparison hook's columns from the search graph's table.

#include "api/wnc_hook_base.hpp"

namespace zeph {

bool wnc_hook_base::_drop_columns(kelp::standard_table& table) {
  bool all_there = true;
  for (std::string const& column : columns) all_there = table.drop_col(column) && all_there;
  columns.clear();
  return all_there;
}

}  // namespace zeph
