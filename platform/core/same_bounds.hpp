#pragma once
// Whether intervals, or boxes of them, have the same bounds bit for bit.
// Caches keyed by a box and the checks of whether a step changed a box ask
// this, not whether the sets are equal: two empty intervals (NaN bounds)
// count as the same, and 0 and -0 as the same bound.

#include <algorithm>
#include <vector>

#include "platform/core/interval.hpp"

namespace zeph {

inline bool same_bounds(interval const& a, interval const& b) {
  if (a.is_empty() && b.is_empty()) return true;
  return a.inf() == b.inf() && a.sup() == b.sup();
}

inline bool same_bounds(std::vector<interval> const& a, std::vector<interval> const& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](interval const& x, interval const& y) { return same_bounds(x, y); });
}

}  // namespace zeph
