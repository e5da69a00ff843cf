#include "platform/services/gams_anchor.hpp"

#include <cmath>

#include "platform/services/gams_affine.hpp"

namespace zeph::gams {

namespace {

// A range of more doubles than this is left alone: its steps are below
// 2^-24 of its width, finer than any gap a search is asked for, and a shift
// would only put a sum where the variable was.
constexpr double coarse_steps = 0x1p24;

// The double in [lo, hi] (0 < lo <= hi) that is a multiple of the largest
// power of two.
double roundest_in(double lo, double hi) {
  for (int k = std::ilogb(hi) + 1;; --k) {
    const double step = std::ldexp(1.0, k);
    const double c = std::ceil(lo / step) * step;
    if (c <= hi) return c;
  }
}

}  // namespace

std::optional<double> anchor_for_range(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) return std::nullopt;
  const bool negative = hi < 0.0;
  if (!negative && !(lo > 0.0)) return std::nullopt;
  const double low = negative ? -hi : lo, high = negative ? -lo : hi;
  // The step below the top end (finite even at the largest double).
  const double ulp = high - std::nextafter(high, 0.0);
  // One step is how a fixed value that no double holds is enclosed: there
  // is no point between its ends to gain.
  if (high - low > coarse_steps * ulp || std::nextafter(low, INFINITY) == high) return std::nullopt;
  const double a = negative ? -roundest_in(low, high) : roundest_in(low, high);
  // Within a factor of two of each other, both differences are exact; the
  // check keeps that a fact, not an assumption.
  if (!exact_sum(lo, -a) || !exact_sum(hi, -a)) return std::nullopt;
  return a;
}

}  // namespace zeph::gams
