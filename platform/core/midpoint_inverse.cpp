/*
 * Inverts the matrix of interval midpoints by applying the same row operations to it and to an
 * identity matrix, which ends up as the inverse.
 */
#include "platform/core/midpoint_inverse.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

namespace zeph {

namespace {

using dense = std::vector<std::vector<double>>;

dense identity(std::size_t n) {
  dense m(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) m[i][i] = 1.0;
  return m;
}

bool all_finite(const dense& m) {
  for (const auto& row : m)
    for (double v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

dense midpoint_inverse(const std::vector<std::vector<interval>>& H) {
  const std::size_t n = H.size();
  dense a(n, std::vector<double>(n, 0.0));
  // An empty interval becomes NaN, so that the test below sends the whole matrix to the identity.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) a[i][j] = H[i][j].is_empty() ? NAN : H[i][j].mid();
  if (!all_finite(a)) return identity(n);

  // Gauss-Jordan elimination with partial pivoting.
  dense inv = identity(n);
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // The pivot has the largest magnitude left in its column, so zero here means a singular
    // matrix.
    if (a[pivot][col] == 0.0) return identity(n);
    std::swap(a[pivot], a[col]);
    std::swap(inv[pivot], inv[col]);
    // Copied first, because the loop overwrites a[col][col]; f below is copied for the same
    // reason.
    const double p = a[col][col];
    for (std::size_t j = 0; j < n; ++j) {
      a[col][j] /= p;
      inv[col][j] /= p;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col || a[r][col] == 0.0) continue;
      const double f = a[r][col];
      for (std::size_t j = 0; j < n; ++j) {
        a[r][j] -= f * a[col][j];
        inv[r][j] -= f * inv[col][j];
      }
    }
  }
  // Tiny pivots can still overflow the result.
  return all_finite(inv) ? inv : identity(n);
}

}  // namespace zeph
