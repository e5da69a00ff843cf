#pragma once
// The gap a user accepts between the certified bounds of the global minimum:
// a search may end as soon as the certified enclosure [lower, upper] (lower
// over every box left, upper the value at a certified feasible point) is
// that narrow, without exploring the boxes left.

namespace zeph {
class work_node;
}

namespace zeph_hcs {

class problem_session;

struct search_gap {
  // Of the magnitude of the best certified value.
  double relative = 1e-3;
  double absolute = 1e-7;

  // Both 0: every box is explored.
  bool exhaustive() const { return relative == 0.0 && absolute == 0.0; }
  // Whether upper - lower <= max(absolute, relative |upper|), with the width
  // rounded up and the allowance rounded down. Never with an infinite or NaN
  // bound, nor when the search is exhaustive.
  bool met_by(double lower, double upper) const;
  // Whether a box whose objective lower bound is lower keeps the enclosure
  // wider than the gap while upper is the best certified value: never when
  // the search is exhaustive or nothing is certified (upper infinite). Such
  // a box must be split on rather than kept as a solution box.
  bool short_of(double lower, double upper) const;
};

// Whether the certified enclosure the reports print for the session meets
// gap; never for a model without objective, whose search encloses its whole
// solution set.
bool enclosure_within_gap(problem_session const& s, zeph::work_node const& node, search_gap const& gap);

}  // namespace zeph_hcs
