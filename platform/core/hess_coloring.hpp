#pragma once

#include <vector>

#include "api/sparse_matrix.hpp"
#include "api/sparse_vector.hpp"
#include "platform/core/load_poll.hpp"

namespace zeph {

// Colour groups for computing a symmetric n x n Hessian with one
// Hessian-vector product per group: the product with the sum of the unit
// vectors of a group's variables.
//
// pattern: non-zero entries mark the structurally non-zero Hessian entries
// (read symmetrically). groups: the variables of each colour, ascending.
// maps: one per group, of length n; entry r holds 1 + c when row r of the
// group's product equals the Hessian entry (r, c), because c is the only
// variable of the group that row r depends on; rows without such a column
// have no entry. Every pattern entry (r, c) can be read this way at (r, c) or
// at its mirror (c, r). A pattern whose dimensions differ from n raises
// zeph::api_exception type 1. The work ticks the poll, whose check may end
// it by throwing.
void hess_star_color1(int n, const linalg::matrix<int>& pattern,
                      std::vector<std::vector<unsigned>>& groups,
                      std::vector<linalg::sparse_vector<unsigned>>& maps, load_poll poll = {});

}  // namespace zeph
