#pragma once

#include <vector>

#include "platform/core/load_poll.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Pairs (row, col), row >= col, of variable numbers that cover every entry of
// the lower triangle of the Hessian of the sum of the given expressions that
// can be non-zero. The pattern is read off the graph: a linear node passes on
// the pairs of its operands, any other node may couple all its variables.
// Sorted by row, then column. A node coupling many variables costs the square
// of their number; the work ticks the poll, whose check may end it by
// throwing.
void hessian_pattern(const model& m, const std::vector<model::walker>& roots,
                     std::vector<unsigned>& rows, std::vector<unsigned>& cols, load_poll poll = {});

// The Hessian pattern of the objective (when with_objective and the model has
// one) and of the constraints first_constraint, first_constraint + 1, ... of
// the model's constraint list (when with_constraints), as one triangle (row
// >= col) or, without one_triangle, with every off-diagonal pair mirrored.
void sparsity(const model& m, std::vector<unsigned>& rows, std::vector<unsigned>& cols,
              bool with_objective, bool one_triangle, int first_constraint, bool with_constraints,
              load_poll poll = {});

}  // namespace zeph
