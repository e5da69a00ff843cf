#pragma once
// Product of a sparse matrix with a dense vector, y = A x, in plain floating
// point: a tool for point evaluations, never for an enclosure.

#include <vector>

#include "api/sparse_matrix.hpp"

namespace linalg {

// y is cleared by multiplying each entry by 0 (an infinite or NaN entry becomes
// NaN, as the product would make it) before the sizes are checked, so a
// failed check leaves y cleared; the caller sizes y. A needs at most as many
// rows as y has entries and at most as many columns as x.
template <class Matrix, class T>
void linalg_matvec(Matrix const& A, std::vector<T> const& x, std::vector<T>& y)
{
    for (T& e : y) e *= T(0);
    if (!(static_cast<std::size_t>(A.nrows()) <= y.size()))
        throw assertion("A.nrows() <= zz.size()", "mtl::mult()");
    if (!(static_cast<std::size_t>(A.ncols()) <= x.size()))
        throw assertion("A.ncols() <= xx.size()", "mtl::mult()");
    auto const& s = A.storage();
    for (int r = 0; r < A.nrows(); ++r) {
        T sum = y[static_cast<std::size_t>(r)];
        for (int k = s.row_begin(r); k < s.row_end(r); ++k)
            sum += s.value(k) * x[static_cast<std::size_t>(s.column(k))];
        y[static_cast<std::size_t>(r)] = sum;
    }
}

}  // namespace linalg
