#include "platform/core/newton_step.hpp"

#include <cstddef>

#include "api/exceptions.hpp"
#include "platform/core/extended_division.hpp"
#include "platform/core/midpoint_inverse.hpp"

namespace zeph {

namespace {

using box_t = std::vector<interval>;
using imatrix = std::vector<std::vector<interval>>;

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

// The mean-value argument behind the step needs every input enclosure and a
// centre inside the box; without them nothing can be concluded.
bool usable(const imatrix& H, const box_t& box, const box_t& centre, const box_t& rhs) {
  for (const auto& row : H)
    if (any_empty(row)) return false;
  if (any_empty(centre) || any_empty(rhs)) return false;
  for (std::size_t i = 0; i < box.size(); ++i)
    if (centre[i].inf() < box[i].inf() || centre[i].sup() > box[i].sup()) return false;
  return true;
}

// The variable with the widest gap seen in the sweep and its two pieces.
struct gap_split {
  std::size_t variable = 0;
  double width = -1.0;
  interval lower, upper;
};

}  // namespace

bool Newton_Step(const imatrix& H, int n, const box_t& box, const box_t& centre, const box_t& rhs,
                 imatrix& out) {
  check_sizes(H, n, box, centre, rhs);
  out.clear();
  if (any_empty(box)) return false;
  if (!usable(H, box, centre, rhs)) {
    out.push_back(box);
    return true;
  }

  const auto un = static_cast<std::size_t>(n);
  const auto Y = midpoint_inverse(H);
  imatrix A(un, box_t(un, interval(0.0)));
  box_t b(un, interval(0.0));
  for (std::size_t i = 0; i < un; ++i)
    for (std::size_t k = 0; k < un; ++k) {
      const interval y(Y[i][k]);
      b[i] += y * rhs[k];
      for (std::size_t j = 0; j < un; ++j) A[i][j] += y * H[k][j];
    }

  box_t x = box;
  box_t d(un);
  for (std::size_t i = 0; i < un; ++i) d[i] = x[i] - centre[i];

  gap_split gap;
  for (std::size_t i = 0; i < un; ++i) {
    interval numer = b[i];
    for (std::size_t j = 0; j < un; ++j)
      if (j != i) numer -= A[i][j] * d[j];
    // An empty result here comes from arithmetic such as inf - inf, not from
    // an empty set of solutions: it carries no information.
    if (numer.is_empty() || A[i][i].is_empty()) continue;

    box_t kept;
    for (interval part : extended_division(numer, A[i][i])) {
      part.intersectwith(d[i]);
      if (!part.is_empty()) kept.push_back(part);
    }
    if (kept.empty()) return false;
    interval hull = kept.front();
    hull.hullwith(kept.back());

    interval xi = centre[i] + hull;
    xi.intersectwith(x[i]);
    if (xi.is_empty()) return false;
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
  for (const interval& piece : {gap.lower, gap.upper}) {
    if (piece.is_empty()) continue;
    out.push_back(x);
    out.back()[gap.variable] = piece;
  }
  return !out.empty();
}

}  // namespace zeph
