#pragma once
// What a finished search knows about the global minimum: the reports'
// common source.

#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/services/point_records.hpp"

namespace zeph {
class search_graph_node;
class work_node;
}  // namespace zeph

namespace zeph_hcs {

class problem_session;

// In minimization sense: the best verified point, the boxes still to
// explore, and the certified lower bound of the minimum over the leaves and
// the solution boxes (+inf when nothing is left: no feasible point exists).
struct solution_findings {
  std::optional<zeph::point_record> best;
  std::vector<zeph::search_graph_node const*> unexplored;
  double lower = std::numeric_limits<double>::infinity();
};

solution_findings gather_findings(problem_session const& s, zeph::work_node const& node);

// The objective lower bound each leaf of the session's search graph sets on
// what is left of the search, as lower_bound_left counts it while node is
// the box under work.
class leaf_bounds {
 public:
  leaf_bounds(problem_session const& s, zeph::work_node const& node);
  // None for a leaf that bounds nothing: one proved empty (the work node's
  // own state counts for its leaf), or a recorded solution box, whose own
  // bound counts apart. A NaN bound proves nothing: -infinity.
  std::optional<double> of(zeph::search_graph_node const& leaf) const;

 private:
  problem_session const& s_;
  zeph::work_node const& node_;
  std::unordered_set<unsigned> solution_ids_;
};

// The certified lower bound of gather_findings for a best verified value
// upper (+inf without one), without reading the stored points; unexplored,
// when given, receives the leaves that count.
double lower_bound_left(problem_session const& s, zeph::work_node const& node, double upper,
                        std::vector<zeph::search_graph_node const*>* unexplored = nullptr);

}  // namespace zeph_hcs
