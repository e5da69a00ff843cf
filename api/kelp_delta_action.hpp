#pragma once
// The computed column that reads the action text of the delta a row holds.

#include <string>

#include "api/delta.hpp"
#include "api/kelp_dbt_row.hpp"
#include "api/kelp_method.hpp"

namespace zeph {

class delta_get_action : public kelp::method<std::string const&> {
 public:
  // `delta_col` is the id of the column that holds the delta in `row`.
  delta_get_action(unsigned long long delta_col, kelp::_KELP_row const* row) : delta_col_(delta_col), row_(row) {}

  // A missing row, column or delta reads as the empty text, never a failure.
  std::string const& operator()() const override {
    if (!row_) return ___empty_string;
    auto value = row_->columns.find(delta_col_);
    if (value == row_->columns.end()) return ___empty_string;
    auto const* column = value->second.as<delta>();
    delta const* held = nullptr;
    if (column) column->get_ptr(held);
    return held && !held->empty() ? (*held)->action() : ___empty_string;
  }
  std::string const& def() const override { return (*this)(); }

 private:
  unsigned long long delta_col_;
  kelp::_KELP_row const* row_;
};

}  // namespace zeph
