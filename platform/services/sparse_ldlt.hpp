#pragma once
// The factorization P A P^T = L D L^T of a sparse symmetric matrix in an
// order fixed before its values are known: no pivoting, D of blocks of order
// 1 and, where the order pairs two rows, 2.
//
// Meant for the Newton systems of interior-point solves of a hundred to
// some twenty thousand rows with few constraints, where a general sparse
// solver spends far more on its own bookkeeping than on the arithmetic. Such a system is
//   [ H    0    J_e^T  J_i^T ]
//   [ 0    S    0      -I    ]
//   [ J_e  0    -C_e   0     ]
//   [ J_i  -I   0      -C_i  ]
// (variables, slacks of the inequalities, multipliers of the equalities and
// of the inequalities), with H positive definite once the solver has
// regularised it. Eliminating every variable's row first keeps each pivot
// of H's away from zero; a multiplier's row has no diagonal of its own, and
// a slack's diagonal (its bound multiplier over the slack) falls to nothing
// as its inequality moves away from binding. Each inequality's multiplier
// and slack are therefore eliminated together, as a block of order 2 whose
// entry -1 keeps it well away from singular whatever its diagonal holds;
// an equality's multiplier alone, its pivot the constraint's curvature
// through H's inverse.
//
// Without pivoting a factorization may still meet a pivot that is nothing
// but rounding error (H not yet regularised, a constraint without slope), or
// a multiplier past a bound (a small pivot next to large entries): it then
// reports the factor unstable, and the caller factors with pivoting.
//
// Every array lives in storage the caller owns, so that a factor can stay in
// another solver's work arrays between its calls. Entries come as
// coordinates (row, column) counted from base (1 for Fortran callers), from
// either triangle, repeated ones summed; those outside the matrix are
// ignored.

#include <span>

namespace zeph {

// The elimination order and the shape of L, found from the pattern alone.
// Each of the three spans holds n ints:
//   order:  order[k] is the row eliminated k-th, or its bitwise complement
//           when it opens a block of order 2 with the next;
//   parent: the elimination tree (-1 at a root), in the order's numbering;
//   counts: the number of entries of each column of L below the diagonal.
// The analysis fills a shape of ints; the factorization reads one of const
// ints.
template <class Int>
struct basic_sparse_ldlt_shape {
  std::span<Int> order, parent, counts;

  basic_sparse_ldlt_shape(std::span<Int> o, std::span<Int> p, std::span<Int> c) : order(o), parent(p), counts(c) {}
  // A filled shape reads as it is: implicit, from ints to const ints.
  template <class Other>
  basic_sparse_ldlt_shape(basic_sparse_ldlt_shape<Other> const& s)
      : order(s.order), parent(s.parent), counts(s.counts) {}
};
using sparse_ldlt_shape = basic_sparse_ldlt_shape<int>;
using sparse_ldlt_shape_view = basic_sparse_ldlt_shape<const int>;

// The rows of an interior-point Newton system: the variables', then the
// slacks of the inequalities (slacks rows), then the constraints'
// multipliers (multipliers rows, the last ones), the inequalities' last in
// the order of their slacks.
struct newton_system_rows {
  int slacks = 0;
  int multipliers = 0;
};

// Orders the rows by minimum degree, the variables' first, then the
// multipliers', each inequality's with its slack's, and fills shape. Where
// a slack's row has any neighbour but its multiplier's, the pairing is not
// what the pattern bears out: the slacks then come last, one by one. With
// no rows of either kind the order is plain minimum degree. Returns the
// number of entries of L below its diagonal, or -1, leaving shape unfilled,
// for a system whose factorization would take more than largest_work
// multiply-adds (found while ordering: the order stops there, before its
// own work grows long with the fill).
long analyse_sparse_ldlt(int n, std::span<const int> rows, std::span<const int> cols, int base,
                         newton_system_rows const& blocks, double largest_work, sparse_ldlt_shape const& shape);

// The room a factor of a matrix of order n with nz coordinates and
// factor_entries entries of L takes in the two arrays of factor_sparse_ldlt.
long sparse_ldlt_integer_room(int n, long nz, long factor_entries);
long sparse_ldlt_real_room(int n, long nz, long factor_entries);

struct sparse_ldlt_outcome {
  bool stable = false;  // false: the factor is not to be used
  int negative = 0;     // the negative pivots, which are A's negative eigenvalues
};

// Factors the matrix of values (one per coordinate) in the shape's order
// into integers and reals (at least the rooms above). The factor is
// unstable when a pivot is within rounding error of zero or a multiplier of
// L exceeds largest_multiplier.
sparse_ldlt_outcome factor_sparse_ldlt(int n, std::span<const int> rows, std::span<const int> cols, int base,
                                       std::span<const double> values, sparse_ldlt_shape_view const& shape,
                                       double largest_multiplier, int* integers, double* reals);

// Solves A x = b with a stable factor: rhs holds b on entry and x on
// return; work holds n doubles.
void solve_sparse_ldlt(int const* integers, double const* reals, double* rhs, double* work);

}  // namespace zeph
