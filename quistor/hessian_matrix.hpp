#pragma once
// The interval Hessian as the engine's services take it.

#include <vector>

#include "api/sparse_matrix.hpp"
#include "platform/core/interval.hpp"

// n x n (n the number of rows of h), holding the entries that are not [0, 0].
linalg::matrix<zeph::interval> hessian_matrix(std::vector<std::vector<zeph::interval>> const& h);
