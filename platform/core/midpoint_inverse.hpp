#pragma once

#include <vector>

#include "platform/core/interval.hpp"

namespace zeph {

// The inverse of the matrix of midpoints of H, used as a preconditioner. Any
// real matrix keeps a Gauss-Seidel step sound, so when the midpoint matrix is
// singular or not finite this returns the identity instead of failing.
std::vector<std::vector<double>> midpoint_inverse(const std::vector<std::vector<interval>>& H);

}  // namespace zeph
