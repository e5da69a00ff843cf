#include "platform/services/solution_findings.hpp"

#include <cmath>

#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/problem_session.hpp"

namespace zeph_hcs {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

bool finished_by_work_node(zeph::search_graph_node const& leaf, zeph::work_node const& node) {
  return leaf.node_id == node.node_id && node.infeasible;
}

bool recorded_as_solution(zeph::search_graph_node const& leaf, problem_session const& s) {
  for (solution_box const& b : s.solutions)
    if (b.node_id == leaf.node_id) return true;
  return false;
}

}  // namespace

solution_findings gather_findings(problem_session const& s, zeph::work_node const& node) {
  solution_findings f;
  f.best = zeph::best_feasible_point(zeph::read_points(*s.database), false);
  double const upper = f.best ? f.best->f : infinity;
  f.lower = upper;
  zeph::model const& m = *s.problem;
  for (zeph::search_graph_walker const& w : s.graph->leaves()) {
    zeph::search_graph_node const& leaf = *w;
    if (finished_by_work_node(leaf, node) || recorded_as_solution(leaf, s)) continue;
    double const low = zeph::objective_range(m, leaf.ranges).inf();
    // A box whose objective lies above a feasible value holds no minimizer;
    // a NaN bound proves nothing and the box counts.
    if (low > upper) continue;
    f.unexplored.push_back(&leaf);
    f.lower = std::fmin(f.lower, std::isnan(low) ? -infinity : low);
  }
  for (solution_box const& b : s.solutions) {
    double const low = b.objective.inf();
    f.lower = std::fmin(f.lower, std::isnan(low) ? -infinity : low);
  }
  return f;
}


}  // namespace zeph_hcs
