#pragma once

#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Logarithm of the volume of the box spanned by the model's original
// variables: -infinity when a side has zero width, +infinity when a side is
// unbounded (and none has zero width).
double box_log_volume(model const& m, std::vector<interval> const& ranges);

}  // namespace zeph
