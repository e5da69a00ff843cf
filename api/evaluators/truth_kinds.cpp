/*
 * Folds terms one at a time into interval truth values, whose width shows what the ranges leave
 * undecided. The two update functions return -1 to end the child loop early, otherwise 0.
 */
#include "api/evaluators/truth_kinds.hpp"

#include <climits>

#include "api/evaluators/truth_tests.hpp"

namespace zeph {

int in_value_update(interval& v, interval const& t, interval const& b) {
  if (t.is_empty() || disjoint(t, b)) {
    v = interval(-1.0);
    return -1;
  }
  if (equals_point(v, -1.0)) return 0;
  if (inside(t, b)) {
    // Touching a bound only makes 0 possible unless t is a point: v=[1,1], t=[0,1], b=[0,2] gives
    // [0,1].
    if (t.inf() == b.inf() || t.sup() == b.sup()) {
      if (v.inf() == 1.0)
        v = is_point(t) ? interval(0.0) : interval(0.0, 1.0);
      else if (is_point(t) && v.inf() == 0.0)
        v = interval(0.0);
    }
  } else if (b.sup() != t.inf() && t.sup() != b.inf()) {
    // The term may lie outside: -1 becomes possible whatever was known.
    v = interval(-1.0, v.sup());
  } else {
    // Here t meets b in one end point only, so 1 is ruled out: t=[2,3], b=[0,2].
    v = interval(-1.0, 0.0);
  }
  return 0;
}

int level_value_update(interval& v, linalg::matrix<interval> const& levels, int k,
                       interval const& t, std::vector<interval>& terms, bool last) {
  const int rows = levels.nrows();
  terms.push_back(t);
  // Earlier terms already ruled out the levels below v.inf(), so the search resumes there.
  int lo = static_cast<int>(v.inf());
  while (lo < rows && !meets(t, levels(lo, k))) ++lo;
  if (lo >= rows) {
    v = interval(INT_MAX);
    return -1;
  }
  int hi = INT_MAX;
  if (last) {
    for (int l = lo; l < rows && hi == INT_MAX; ++l) {
      bool all_inside = true;
      for (std::size_t i = 0; i < terms.size() && all_inside; ++i)
        all_inside = inside(terms[i], levels(l, static_cast<int>(i)));
      if (all_inside) hi = l;
    }
  }
  v = interval(lo, hi);
  return 0;
}

interval neighbor_value(interval const& a, interval const& t, std::vector<int> const& pairs) {
  for (std::size_t j = 0; j + 1 < pairs.size(); j += 2) {
    const double x = pairs[j], y = pairs[j + 1];
    if (equals_point(a, x) && equals_point(t, y)) return interval(1.0);
    // Stopping at a possible match misses no certain one, which needs a and t to be points.
    if (a.contains(x) && t.contains(y)) return interval(0.0, 1.0);
  }
  return interval(0.0);
}

}  // namespace zeph
