// Solution Management: boxes finished as small enough are kept, per problem,
// as solution boxes; they are what the solution report lists.

#include <algorithm>
#include <cmath>

#include "platform/services/box_quantities.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/module_access.hpp"
#include "platform/services/point_records.hpp"
#include "platform/services/problem_session.hpp"

namespace zeph {

namespace {

zeph_hcs::solution_box box_of(work_node const& node) {
  model const& m = **node.model_handle;
  zeph_hcs::solution_box box;
  box.node_id = node.node_id;
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(ex_original)) box.variables.push_back(node.ranges.at(m.var(j)->node_num));
  box.objective = objective_range(m, node.ranges);
  return box;
}

}  // namespace

int solution_management::manage(control_data const& data) {
  zeph_hcs::problem_session& session = zeph_hcs::problem_session::of(&module_database(*this));
  bool const remove = data.check_service("add/remove");
  if (remove || data.check_service("add")) {
    work_node& node = module_work_node(*this);
    if (!node.model_handle) throw api_exception(api_data_error, name + ": the work node has no model");
    session.solutions.push_back(box_of(node));
    if (remove) {
      search_graph& graph = module_graph(*this);
      search_graph_walker& walk = module_walker(*this);
      search_graph_walker const here = graph.find(node.node_id);
      // The box is finished: its node leaves the search, and with it any
      // parent whose children are all finished.
      graph.remove(here, false);
      walk = search_graph_walker();
      node.graph_node.reset();
    }
    return 0;
  }
  if (data.check_service("purge")) {
    double threshold = 0.0;
    data.assign("threshold", threshold);
    // A threshold that may come from an unverified point can lie below the
    // minimum: only the best verified value may then discard a box.
    bool use_unverified = false;
    data.assign("use unverified", use_unverified, false);
    if (use_unverified) {
      auto const best = best_feasible_point(read_points(*session.database), false);
      if (!best) return 0;
      threshold = std::fmax(threshold, best->f);
    }
    // Only a box whose objective certainly exceeds the threshold goes: a NaN
    // bound keeps it.
    std::erase_if(session.solutions,
                  [threshold](zeph_hcs::solution_box const& b) { return b.objective.inf() > threshold; });
    return 0;
  }
  unknown_service(*this);
}

}  // namespace zeph
