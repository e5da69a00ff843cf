/*
 * Copies nested rows into a square matrix; a short row's missing entries stay absent, columns past
 * n are dropped.
 */
#include "quistor/hessian_matrix.hpp"

linalg::matrix<zeph::interval> hessian_matrix(std::vector<std::vector<zeph::interval>> const& h) {
  int const n = static_cast<int>(h.size());
  linalg::matrix<zeph::interval> H(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n && j < static_cast<int>(h[i].size()); ++j)
      if (h[i][j] != 0) H(i, j) = h[i][j];
  return H;
}
