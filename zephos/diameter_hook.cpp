/*
 * Gives each box's row its largest and smallest variable width, found in one pass over the model's
 * variables and written to the columns that init_columns declares.
 */
#include "zephos/diameter_hook.hpp"

#include <limits>

#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph {

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
}

bool diameter_comp_hook::init_columns(kelp::standard_table& table) {
  bool const diameter = _init_column<double>(table, "diameter", 0.0);
  // Both calls finish before the results are combined; joined directly by ||, adding the first
  // column would skip the second.
  bool const min_width = _init_column<double>(table, "min width", infinity);
  return diameter || min_width;
}

void diameter_comp_hook::operator()(work_node const& node, dbt_row& row, std::list<delta>*,
                                    std::list<certificate>*) const {
  model const& m = **node.model_handle;
  double largest = 0.0, smallest = infinity;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    double const w = node.ranges[m.var(j)->node_num].width();
    // A comparison with NaN is false, so such a width passes both tests.
    if (w > largest) largest = w;
    if (w < smallest) smallest = w;
  }
  row.add<double>("diameter", largest);
  row.add<double>("min width", smallest);
}

}  // namespace zeph
