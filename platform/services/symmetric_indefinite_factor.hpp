#pragma once
// The factorization P A P^T = L D L^T of a dense symmetric matrix that may be
// indefinite, with the diagonal pivoting of Bunch and Kaufman (D has blocks
// of order 1 and 2, and every entry of L is bounded). It also gives the
// inertia: the signs of D's blocks are the signs of A's eigenvalues.
//
// It works in storage the caller owns, so that a factor can live in another
// solver's work arrays between its calls: the matrix is n * n doubles, row
// after row, of which only the lower triangle (a[i * n + j], j <= i) is read
// and then overwritten by L below D's blocks and by D.

namespace zeph {

struct symmetric_inertia {
  int negative = 0;
  int zero = 0;  // pivots found zero: the matrix is singular
};

// Factors a in place, as E A E = P^T L D L^T P with E a positive diagonal
// that brings every row's largest magnitude near 1: a Newton system near a
// solution mixes rows many orders of magnitude apart, and the pivot choice
// compares magnitudes across rows. (A congruence by a positive diagonal
// keeps the inertia.) order (n entries) receives P: the k-th pivot row is
// row order[k] of A. block (n entries) receives D's block structure: 1 for
// a block of order 1, 2 and 0 for the two rows of a block of order 2.
// scale (n entries) receives E, which the solve needs; work holds n doubles.
// A pivot column whose entries are all within n units in the last place of
// what its row held and had subtracted from it counts as a zero pivot: what
// is left of it is rounding error.
symmetric_inertia factor_symmetric_indefinite(double* a, int n, int* order, int* block, double* scale,
                                              double* work);

// Solves A x = b with the factor: rhs holds b on entry and x on return; work
// holds n doubles. A zero pivot's component of x is zero.
void solve_symmetric_indefinite(double const* a, int n, int const* order, int const* block, double const* scale,
                                double* rhs, double* work);

}  // namespace zeph
