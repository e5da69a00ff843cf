#pragma once
// "diameter" and "min width": the largest and the smallest width of the
// variables' ranges in the box.

#include <list>

#include "api/wnc_hook_base.hpp"

namespace zeph {

class diameter_comp_hook : public wnc_hook_base {
 public:
  diameter_comp_hook() : wnc_hook_base("diameter") {}
  wnc_hook_base* new_copy() const override { return new diameter_comp_hook(*this); }
  // A variable whose width is NaN (an empty range) changes neither value; a
  // model without variables gives 0 and +infinity.
  void operator()(work_node const& node, dbt_row& row, std::list<delta>* deltas,
                  std::list<certificate>* certificates) const override;
  bool init_columns(kelp::standard_table& table) override;
  bool drop_columns(kelp::standard_table& table) override { return _drop_columns(table); }
};

}  // namespace zeph
