/*
 * Sums coefficient times range over the row's entries; an empty row gives [0,0].
 */
#include "api/evaluators/linear_form.hpp"

namespace zeph {

interval linear_form_range(model const& m, int row,
                           std::vector<interval> const& box) {
  interval v(0.0);
  for_each_linear_entry(m, row, [&](int j, double a) {
    v += box.at(static_cast<std::size_t>(j)) * a;
  });
  return v;
}

}  // namespace zeph
