#include "platform/services/symmetric_indefinite_factor.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>

namespace zeph {

namespace {

// The pivot threshold that bounds the growth of L's entries, (1 + sqrt 17) / 8.
constexpr double growth_bound = 0.6403882032022076;

// Entry (i, j), j <= i, of the lower triangle.
class lower_triangle {
public:
  lower_triangle(double* a, int n) : a_(a), n_(n) {}
  double& operator()(int i, int j) const { return a_[static_cast<long>(i) * n_ + j]; }

private:
  double* a_;
  int n_;
};

// e with x in [2^(e - 1), 2^e), as frexp gives it, for x > 0 (0 otherwise);
// read off the bits of a normal x, which is nearly every call.
int binary_exponent(double x) {
  if (!(x > 0.0)) return 0;
  const auto biased = static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff);
  if (biased != 0 && biased != 0x7ff) return biased - 1022;
  int exponent = 0;
  std::frexp(x, &exponent);
  return exponent;
}

// 2^k for k within the exponents of normal doubles.
double power_of_two(int k) { return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52); }

// x 2^k, exact unless the result leaves the normal doubles. Two rows whose
// largest magnitudes are both subnormal (or both near the largest double)
// scale their common entry by a 2^k that is itself no double.
double times_power_of_two(double x, int k) {
  return k >= -1022 && k <= 1023 ? x * power_of_two(k) : std::ldexp(x, k);
}

// Multiplies each entry (i, j) of the symmetric matrix whose lower triangle
// is dense by the power of two 2^(shift(i) + shift(j)), which is exact, and
// gives the largest magnitude in each row of the result.
template <class Shift>
void scale_rows_and_columns(double* dense, int n, Shift shift, double* largest) {
  std::fill(largest, largest + n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double& entry = dense[static_cast<long>(i) * n + j];
      entry = times_power_of_two(entry, shift(i) + shift(j));
      const double v = std::fabs(entry);
      largest[i] = std::max(largest[i], v);
      largest[j] = std::max(largest[j], v);
    }
}

// Scales the matrix to E A E: a few rounds of dividing each row and column
// by the square root of its largest magnitude, rounded to a power of two so
// that the scaling itself is exact. scale receives E, largest the largest
// magnitude in each row of E A E; shift (n ints) is scratch.
void equilibrate(double* dense, int n, double* scale, double* largest, int* shift) {
  std::fill(scale, scale + n, 1.0);
  scale_rows_and_columns(dense, n, [](int) { return 0; }, largest);
  constexpr int rounds = 10;
  for (int round = 0; round < rounds; ++round) {
    bool moved = false;
    for (int i = 0; i < n; ++i) {
      // largest[i] lies in [2^(e - 1), 2^e): the row's factor is 2^-(e / 2).
      shift[i] = -binary_exponent(largest[i]) / 2;
      moved = moved || shift[i] != 0;
      scale[i] *= power_of_two(shift[i]);
    }
    if (!moved) return;
    scale_rows_and_columns(dense, n, [shift](int i) { return shift[i]; }, largest);
  }
}

// Exchanges rows and columns p < q of the matrix still to be factored and
// rows p and q of L's columns made so far, so that P keeps collecting the
// exchanges: the lower triangle stays the lower triangle of P A P^T.
void exchange(lower_triangle m, int n, int p, int q, int* order) {
  for (int j = 0; j < p; ++j) std::swap(m(p, j), m(q, j));
  std::swap(m(p, p), m(q, q));
  for (int i = p + 1; i < q; ++i) std::swap(m(i, p), m(q, i));
  for (int i = q + 1; i < n; ++i) std::swap(m(i, p), m(i, q));
  std::swap(order[p], order[q]);
}

// The largest magnitude in column k from the diagonal down.
double column_scale(lower_triangle m, int n, int k) {
  double largest = 0.0;
  for (int i = k; i < n; ++i) largest = std::max(largest, std::fabs(m(i, k)));
  return largest;
}

// Eliminates column k with the pivot d: rows are taken from the last up, so
// that the column's entries above a row are still A's when the row uses them.
void eliminate_one(lower_triangle m, int n, int k, int const* order, double* row_scale) {
  const double d = m(k, k), scale = column_scale(m, n, k);
  for (int i = n - 1; i > k; --i) {
    const double l = m(i, k) / d;
    for (int j = k + 1; j <= i; ++j) m(i, j) -= l * m(j, k);
    m(i, k) = l;
    row_scale[order[i]] += std::fabs(l) * scale;
  }
}

// Eliminates columns k and k + 1 with the block [d11 d21; d21 d22] of
// determinant det.
void eliminate_two(lower_triangle m, int n, int k, double det, int const* order, double* row_scale) {
  const double d11 = m(k, k), d21 = m(k + 1, k), d22 = m(k + 1, k + 1);
  const double scale1 = column_scale(m, n, k);
  const double scale2 = column_scale(m, n, k + 1);
  for (int i = n - 1; i > k + 1; --i) {
    const double c1 = m(i, k), c2 = m(i, k + 1);
    const double l1 = (c1 * d22 - c2 * d21) / det;
    const double l2 = (c2 * d11 - c1 * d21) / det;
    for (int j = k + 2; j <= i; ++j) m(i, j) -= l1 * m(j, k) + l2 * m(j, k + 1);
    m(i, k) = l1;
    m(i, k + 1) = l2;
    row_scale[order[i]] += std::fabs(l1) * scale1 + std::fabs(l2) * scale2;
  }
}

}  // namespace

symmetric_inertia factor_symmetric_indefinite(double* a, int n, int* order, int* block, double* scale,
                                              double* work) {
  // The magnitudes each row held, to which the elimination adds what it
  // subtracts from the row. order is free until the elimination starts.
  double* row_scale = work;
  equilibrate(a, n, scale, row_scale, order);
  lower_triangle m(a, n);
  symmetric_inertia inertia;
  for (int k = 0; k < n; ++k) order[k] = k;
  int k = 0;
  while (k < n) {
    const double diagonal = std::fabs(m(k, k));
    int largest_row = k;
    double column_max = 0.0;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(m(i, k)) > column_max) {
        column_max = std::fabs(m(i, k));
        largest_row = i;
      }
    if (std::max(diagonal, column_max) <= n * DBL_EPSILON * row_scale[order[k]]) {
      // Nothing left to eliminate in this column: a zero of D.
      for (int i = k; i < n; ++i) m(i, k) = 0.0;
      block[k] = 1;
      ++inertia.zero;
      ++k;
      continue;
    }
    int step = 1, pivot = k;
    if (diagonal < growth_bound * column_max) {
      double row_max = 0.0;
      for (int j = k; j < largest_row; ++j) row_max = std::max(row_max, std::fabs(m(largest_row, j)));
      for (int i = largest_row + 1; i < n; ++i) row_max = std::max(row_max, std::fabs(m(i, largest_row)));
      if (diagonal * row_max >= growth_bound * column_max * column_max) {
        pivot = k;
      } else if (std::fabs(m(largest_row, largest_row)) >= growth_bound * row_max) {
        pivot = largest_row;
      } else {
        pivot = largest_row;
        step = 2;
      }
    }
    if (pivot != k + step - 1) exchange(m, n, k + step - 1, pivot, order);
    if (step == 1) {
      if (m(k, k) < 0.0) ++inertia.negative;
      block[k] = 1;
      eliminate_one(m, n, k, order, row_scale);
    } else {
      const double d11 = m(k, k), d21 = m(k + 1, k), d22 = m(k + 1, k + 1);
      const double det = d11 * d22 - d21 * d21;
      // A negative determinant: one eigenvalue of each sign; a positive
      // one: both of the trace's sign.
      if (det < 0.0) {
        ++inertia.negative;
      } else if (det > 0.0) {
        if (d11 + d22 < 0.0) inertia.negative += 2;
      } else {
        ++inertia.zero;
        if (d11 + d22 < 0.0) ++inertia.negative;
      }
      block[k] = 2;
      block[k + 1] = 0;
      if (det != 0.0) eliminate_two(m, n, k, det, order, row_scale);
      else
        for (int i = k + 2; i < n; ++i) m(i, k) = m(i, k + 1) = 0.0;
    }
    k += step;
  }
  return inertia;
}

void solve_symmetric_indefinite(double const* a, int n, int const* order, int const* block, double const* scale,
                                double* rhs, double* work) {
  const lower_triangle m(const_cast<double*>(a), n);
  // E A E y = E b, and x = E y.
  for (int k = 0; k < n; ++k) work[k] = scale[order[k]] * rhs[order[k]];
  // L z = P b, column by column.
  for (int k = 0; k < n; k += block[k] == 2 ? 2 : 1) {
    const int below = k + (block[k] == 2 ? 2 : 1);
    for (int i = below; i < n; ++i) {
      work[i] -= m(i, k) * work[k];
      if (block[k] == 2) work[i] -= m(i, k + 1) * work[k + 1];
    }
  }
  // D w = z.
  for (int k = 0; k < n; k += block[k] == 2 ? 2 : 1) {
    if (block[k] != 2) {
      work[k] = m(k, k) != 0.0 ? work[k] / m(k, k) : 0.0;
      continue;
    }
    const double d11 = m(k, k), d21 = m(k + 1, k), d22 = m(k + 1, k + 1);
    const double det = d11 * d22 - d21 * d21;
    if (det == 0.0) {
      work[k] = work[k + 1] = 0.0;
      continue;
    }
    const double z1 = work[k], z2 = work[k + 1];
    work[k] = (d22 * z1 - d21 * z2) / det;
    work[k + 1] = (d11 * z2 - d21 * z1) / det;
  }
  // L^T v = w, from the last block up.
  for (int k = n - 1; k >= 0;) {
    const int first = block[k] == 0 ? k - 1 : k;
    for (int c = first; c <= k; ++c)
      for (int i = k + 1; i < n; ++i) work[c] -= m(i, c) * work[i];
    k = first - 1;
  }
  for (int k = 0; k < n; ++k) rhs[order[k]] = scale[order[k]] * work[k];
}

}  // namespace zeph
