#pragma once
// kelp rows, evaluation contexts and the shared empty values that look-ups hand
// out when they have nothing to return.

#include <map>

#include "api/kelp_column.hpp"

namespace kelp {

// One row: the row's column values keyed by column id.
class _KELP_row {
 public:
  _KELP_row() = default;
  _KELP_row(_KELP_row const&) = default;
  _KELP_row(_KELP_row&&) noexcept = default;
  _KELP_row& operator=(_KELP_row const&) = default;
  _KELP_row& operator=(_KELP_row&&) noexcept = default;
  virtual ~_KELP_row() = default;

  std::map<unsigned long long, _KELP_col> columns;
};

// What computed columns are evaluated in; clients derive their own.
class _KELP_context {
 public:
  _KELP_context() = default;
  _KELP_context(_KELP_context const&) = default;
  _KELP_context& operator=(_KELP_context const&) = default;
  virtual ~_KELP_context() = default;
};

inline _KELP_col const ___empty_col_return{};
inline _KELP_row const ___empty_row_return{};

}  // namespace kelp
