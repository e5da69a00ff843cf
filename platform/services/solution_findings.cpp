#include "platform/services/solution_findings.hpp"

#include <cmath>

#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/problem_session.hpp"

namespace zeph_hcs {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A box proved empty holds no point of the feasible set below the best
// verified value (the objective's cap is part of what it was proved
// against): it bounds nothing. The work node's own state is newer than its
// committed leaf; a stored box's hooks may have proved it empty when it was
// stored, before any pass chose it.
bool proved_empty(zeph::search_graph_node const& leaf, zeph::work_node const& node) {
  return leaf.node_id == node.node_id ? node.infeasible : leaf.infeasible;
}

}  // namespace

leaf_bounds::leaf_bounds(problem_session const& s, zeph::work_node const& node) : s_(s), node_(node) {
  for (solution_box const& b : s.solutions) solution_ids_.insert(b.node_id);
}

std::optional<double> leaf_bounds::of(zeph::search_graph_node const& leaf) const {
  if (proved_empty(leaf, node_) || solution_ids_.count(leaf.node_id) != 0) return std::nullopt;
  double const low = zeph::objective_range(*s_.problem, leaf.ranges).inf();
  return std::isnan(low) ? -infinity : low;
}

double lower_bound_left(problem_session const& s, zeph::work_node const& node, double upper,
                        std::vector<zeph::search_graph_node const*>* unexplored) {
  double lower = upper;
  leaf_bounds const bounds(s, node);
  // Room for every leaf at once: the report is made when the search holds
  // the most boxes, and a list grown by doubling held twice as many.
  if (unexplored != nullptr) unexplored->reserve(unexplored->size() + s.graph->leaves().size());
  for (zeph::search_graph_walker const& w : s.graph->leaves()) {
    zeph::search_graph_node const& leaf = *w;
    std::optional<double> const low = bounds.of(leaf);
    // A box whose objective lies above a feasible value holds no minimizer.
    if (!low || *low > upper) continue;
    if (unexplored != nullptr) unexplored->push_back(&leaf);
    lower = std::fmin(lower, *low);
  }
  for (solution_box const& b : s.solutions) {
    double const low = b.objective.inf();
    lower = std::fmin(lower, std::isnan(low) ? -infinity : low);
  }
  return lower;
}

solution_findings gather_findings(problem_session const& s, zeph::work_node const& node) {
  solution_findings f;
  f.best = zeph::best_feasible_point(zeph::read_points(*s.database), false);
  f.lower = lower_bound_left(s, node, f.best ? f.best->f : infinity, &f.unexplored);
  return f;
}

}  // namespace zeph_hcs
