#pragma once
// A table row under construction: named column values in insertion order, which
// the database turns into a table row.

#include <list>
#include <memory>
#include <string>

#include "api/kelp_column.hpp"

namespace zeph {

inline std::string const ___empty_string{};

class dbt_row {
 public:
  // The same name may appear more than once; the entries keep their order.
  // The value is copied once, into the column the row keeps.
  template <class T>
  void add(char const* name, T const& value) {
    columns.emplace_back(name, kelp::_KELP_col::made<kelp::typed_col<T>>(value));
  }

  std::list<kelp::col_spec> columns;
};

}  // namespace zeph
