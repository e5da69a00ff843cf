#pragma once
// Linear-form nodes read their coefficients in place from a row of the
// model's matrix of linear forms.

#include <string>

#include "api/exceptions.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Calls f(variable, coefficient) for every stored entry of row `row`, in
// storage order. A row the model does not have is a data error.
template <class F>
void for_each_linear_entry(model const& m, int row, F&& f) {
  auto const& rows = m.linear_forms().storage();
  if (row < 0 || row >= m.linear_forms().nrows())
    throw api_exception(api_data_error,
                        "linear form row " + std::to_string(row) + " does not exist");
  for (int k = rows.row_begin(row); k < rows.row_end(row); ++k)
    f(rows.column(k), rows.value(k));
}

// The range of the linear form `row` over the variable ranges in box.
interval linear_form_range(model const& m, int row,
                           std::vector<interval> const& box);

}  // namespace zeph
