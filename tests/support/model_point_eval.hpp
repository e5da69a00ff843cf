#pragma once

#include <vector>

#include "platform/core/model.hpp"

namespace zeph::testing {

// Plain double values of every node of m at the point x (one value per
// variable), by node number. A reference for tests: no rounding control,
// only the kinds the problem-file reader builds.
std::vector<double> point_values(const model& m, const std::vector<double>& x);

}  // namespace zeph::testing
