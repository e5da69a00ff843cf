#pragma once

#include <utility>
#include <vector>

#include "platform/core/interval.hpp"

namespace zeph {

// One interval Newton step for the stationarity condition g(x) = 0 on a box.
//
// H encloses the Jacobian of g (the objective's Hessian) over the box, centre
// is a (possibly thin) box inside it and rhs encloses -g over centre, so every
// zero z of g in the box solves A (z - c) = rhs for some A in H and c in
// centre. The step contracts the box with one preconditioned Gauss-Seidel
// sweep; a diagonal entry that holds 0 can cut a gap out of a variable, and
// the widest such gap splits the result.
//
// Returns false only when no zero of g can lie in the box. Otherwise `out`
// receives the sub-boxes (each inside `box`) whose union holds every zero of
// g in the box. Sizes that do not match n raise zeph::api_exception type 1.
bool Newton_Step(const std::vector<std::vector<interval>>& H, int n, const std::vector<interval>& box,
                 const std::vector<interval>& centre, const std::vector<interval>& rhs,
                 std::vector<std::vector<interval>>& out);

// A row of a sparse matrix: (column, entry) pairs, columns ascending; an
// absent column is [0, 0].
using sparse_row = std::vector<std::pair<int, interval>>;

// The same step on the sparse rows of H, without preconditioning (the
// identity keeps the sweep sound): for large n, where the midpoint inverse
// would cost the cube of n and dense rows its square, it costs the non-zeros.
bool Newton_Step(const std::vector<sparse_row>& H, int n, const std::vector<interval>& box,
                 const std::vector<interval>& centre, const std::vector<interval>& rhs,
                 std::vector<std::vector<interval>>& out);

}  // namespace zeph
