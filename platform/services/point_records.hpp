#pragma once
// The analysed points of a problem, as the table "point" holds them: the
// point "x", an upper bound "f" of the objective there (minimization sense)
// and whether the point is certainly feasible and verified.

#include <optional>
#include <vector>

namespace kelp {
class database;
}

namespace zeph {

struct point_record {
  unsigned long long row = 0;
  std::vector<double> x;
  double f = 0.0;
  bool feasible = false;
  bool verified = false;
  double within = 0.0;
};

std::vector<point_record> read_points(kelp::database const& db);
// The feasible point of least "f" (verified only unless any_verification),
// the first of equals; none when there is no such point or "f" is NaN.
std::optional<point_record> best_feasible_point(std::vector<point_record> const& points,
                                                bool any_verification);

}  // namespace zeph
