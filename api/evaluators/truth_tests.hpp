#pragma once
// Position tests of a term t against an interval b for the truth-valued
// kinds. An empty t (NaN bounds) satisfies none of them: each kind decides
// on its own how an empty term counts.

#include "platform/core/interval.hpp"

namespace zeph {

inline bool inside(interval const& t, interval const& b) {
  return b.inf() <= t.inf() && t.sup() <= b.sup();
}

inline bool disjoint(interval const& t, interval const& b) {
  return t.sup() < b.inf() || b.sup() < t.inf();
}

// Neither empty nor disjoint: t and b share a point.
inline bool meets(interval const& t, interval const& b) {
  return !t.is_empty() && !disjoint(t, b);
}

inline bool is_point(interval const& t) { return t.inf() == t.sup(); }

// Exact comparison of both bounds with d; false for an empty v.
inline bool equals_point(interval const& v, double d) {
  return v.inf() == d && v.sup() == d;
}

}  // namespace zeph
