/*
 * Narrows a box around the solutions x of H (x - centre) = rhs, where all data are intervals. Both
 * entry points check the dimensions, then settle empty or unusable input, then run one sweep that
 * solves each row for its own variable. The dense one first multiplies the system by an
 * approximate midpoint inverse, while the sparse one sweeps the rows as given. A false result
 * means the box holds no solution; otherwise out receives one box, or two when a division left a
 * gap.
 */
#include "platform/core/newton_step.hpp"

#include <cstddef>

#include "api/exceptions.hpp"
#include "platform/core/extended_division.hpp"
#include "platform/core/midpoint_inverse.hpp"

namespace zeph {

namespace {

using box_t = std::vector<interval>;
using imatrix = std::vector<std::vector<interval>>;

// The row lengths are looked at only once the outer sizes agree.
void check_sizes(const imatrix& H, int n, const box_t& box, const box_t& centre, const box_t& rhs) {
  const auto un = static_cast<std::size_t>(n);
  bool ok = n >= 0 && H.size() == un && box.size() == un && centre.size() == un && rhs.size() == un;
  for (std::size_t i = 0; ok && i < H.size(); ++i) ok = H[i].size() == un;
  if (!ok)
    throw api_exception(api_data_error,
                        "Newton_Step: the matrix, box, centre and right-hand side must all have "
                        "dimension n");
}

bool any_empty(const box_t& v) {
  for (const auto& x : v)
    if (x.is_empty()) return true;
  return false;
}

bool any_empty(const std::vector<sparse_row>& H) {
  for (const auto& row : H)
    for (const auto& e : row)
      if (e.second.is_empty()) return true;
  return false;
}

// The whole centre interval must lie in the box, not just one point of it. Callers rule out an
// empty centre first.
bool inside_box(const box_t& box, const box_t& centre) {
  for (std::size_t i = 0; i < box.size(); ++i)
    if (centre[i].inf() < box[i].inf() || centre[i].sup() > box[i].sup()) return false;
  return true;
}

// The mean-value argument behind the step needs every input enclosure and a
// centre inside the box; without them nothing can be concluded.
bool usable(const imatrix& H, const box_t& box, const box_t& centre, const box_t& rhs) {
  for (const auto& row : H)
    if (any_empty(row)) return false;
  return !any_empty(centre) && !any_empty(rhs) && inside_box(box, centre);
}

bool usable(const std::vector<sparse_row>& H, const box_t& box, const box_t& centre, const box_t& rhs) {
  return !any_empty(H) && !any_empty(centre) && !any_empty(rhs) && inside_box(box, centre);
}

// The variable with the widest gap seen in the sweep and its two pieces.
struct gap_split {
  std::size_t variable = 0;
  // Starts below 0 so that two pieces that just touch, with gap 0, still count as a split.
  double width = -1.0;
  interval lower, upper;
};

// One Gauss-Seidel sweep of A (x - centre) = b over the box; answers false
// when no solution lies in it, else fills out as Newton_Step describes.
bool sweep(const std::vector<sparse_row>& A, const box_t& b, const box_t& box, const box_t& centre, imatrix& out) {
  const std::size_t un = box.size();
  box_t x = box;
  box_t d(un);
  // d holds the offsets from the centre and is kept in step with x, so later rows profit from
  // variables already narrowed.
  for (std::size_t i = 0; i < un; ++i) d[i] = x[i] - centre[i];

  gap_split gap;
  for (std::size_t i = 0; i < un; ++i) {
    interval numer = b[i];
    // Stays 0 when a sparse row has no entry in its own column; the extended division then has to
    // cope with a zero divisor.
    interval diagonal(0.0);
    for (const auto& [j, a] : A[i]) {
      if (static_cast<std::size_t>(j) == i)
        diagonal = a;
      else
        numer -= a * d[static_cast<std::size_t>(j)];
    }
    // An empty result here comes from arithmetic such as inf - inf, not from
    // an empty set of solutions: it carries no information.
    if (numer.is_empty() || diagonal.is_empty()) continue;

    box_t kept;
    // A divisor containing 0 can give two pieces. With numer 1, diagonal [-1, 1] and d[i] = [-2,
    // 3], the pieces are [-2, -1] and [1, 3] and the gap is 2. The pieces must come in ascending
    // order, as the hull and the gap below rely on it.
    for (interval part : extended_division(numer, diagonal)) {
      part.intersectwith(d[i]);
      if (!part.is_empty()) kept.push_back(part);
    }
    if (kept.empty()) return false;
    interval hull = kept.front();
    hull.hullwith(kept.back());

    // Adding the centre back can reach past the old range through rounding or the centre's own
    // width, so the result is cut to x[i].
    interval xi = centre[i] + hull;
    xi.intersectwith(x[i]);
    if (xi.is_empty()) return false;
    // Only the widest gap is remembered, the first one on a tie; the sweep itself goes on with the
    // hull, which keeps both pieces.
    if (kept.size() == 2 && kept[1].inf() - kept[0].sup() > gap.width) {
      gap = {i, kept[1].inf() - kept[0].sup(), centre[i] + kept[0], centre[i] + kept[1]};
      gap.lower.intersectwith(xi);
      gap.upper.intersectwith(xi);
    }
    x[i] = xi;
    d[i] = hull;
  }

  if (gap.width < 0.0) {
    out.push_back(x);
    return true;
  }
  // Splitting waits until the sweep is done, so both boxes carry the narrowing of every later row.
  // If neither piece survived the cut, no box is left and the answer is false.
  for (const interval& piece : {gap.lower, gap.upper}) {
    if (piece.is_empty()) continue;
    out.push_back(x);
    out.back()[gap.variable] = piece;
  }
  return !out.empty();
}

}  // namespace

bool Newton_Step(const imatrix& H, int n, const box_t& box, const box_t& centre, const box_t& rhs,
                 imatrix& out) {
  check_sizes(H, n, box, centre, rhs);
  out.clear();
  // An empty box is a proof of no solution, whereas other unusable input proves nothing and hands
  // the box back unchanged.
  if (any_empty(box)) return false;
  if (!usable(H, box, centre, rhs)) {
    out.push_back(box);
    return true;
  }

  const auto un = static_cast<std::size_t>(n);
  // Any solution of the system also solves it multiplied by Y, so an inexact inverse costs
  // sharpness but loses no solution.
  const auto Y = midpoint_inverse(H);
  // Every entry of the preconditioned matrix, zeros included, in column order.
  std::vector<sparse_row> A(un);
  box_t b(un, interval(0.0));
  for (std::size_t i = 0; i < un; ++i) {
    box_t row(un, interval(0.0));
    for (std::size_t k = 0; k < un; ++k) {
      // Y's entries become point intervals so that the products and sums enclose their rounding
      // errors.
      const interval y(Y[i][k]);
      b[i] += y * rhs[k];
      for (std::size_t j = 0; j < un; ++j) row[j] += y * H[k][j];
    }
    for (std::size_t j = 0; j < un; ++j) A[i].emplace_back(static_cast<int>(j), row[j]);
  }
  return sweep(A, b, box, centre, out);
}

bool Newton_Step(const std::vector<sparse_row>& H, int n, const box_t& box, const box_t& centre, const box_t& rhs,
                 imatrix& out) {
  const auto un = static_cast<std::size_t>(n);
  if (n < 0 || H.size() != un || box.size() != un || centre.size() != un || rhs.size() != un)
    throw api_exception(api_data_error,
                        "Newton_Step: the matrix, box, centre and right-hand side must all have "
                        "dimension n");
  // The sweep uses column numbers as indices into the offsets, so they are checked beforehand.
  for (const auto& row : H)
    for (const auto& e : row)
      if (e.first < 0 || static_cast<std::size_t>(e.first) >= un)
        throw api_exception(api_data_error, "Newton_Step: a column outside the dimension n");
  out.clear();
  if (any_empty(box)) return false;
  if (!usable(H, box, centre, rhs)) {
    out.push_back(box);
    return true;
  }
  return sweep(H, rhs, box, centre, out);
}

}  // namespace zeph
