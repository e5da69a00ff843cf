#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Logarithm of the volume of the box spanned by the model's original
// variables: -infinity when a side has zero width, +infinity when a side is
// unbounded (and none has zero width). range(j) gives variable j's range,
// or nothing where the box has none (such a side is left out).
template <class RangeOf>
double box_log_volume(model const& m, RangeOf range)
{
  double sum = 0.0;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(ex_original)) continue;
    std::optional<interval> const r = range(j);
    if (!r) continue;
    if (r->is_empty() || r->sup() - r->inf() == 0.0) return -std::numeric_limits<double>::infinity();
    sum += std::log(r->sup() - r->inf());
  }
  return sum;
}
// The same over ranges, one per node (a shorter list lacks the rest).
double box_log_volume(model const& m, std::vector<interval> const& ranges);

}  // namespace zeph
