// Before the search: heuristic and local optimization, the Karush-John
// system, a first decision on the whole box and the model update.

#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/problem_session.hpp"
#include "zephos/lopt_schedule.hpp"
#include "zephos/simple_strategy.hpp"
#include "zephos/toolkit_calls.hpp"

namespace {

// Whether a limit (time, memory, interrupt) ends the pre-phase: each of its
// stages takes seconds on a large model. The search then stops at its start
// and leaves the whole box unexplored.
bool limit_reached(strategy_parameters& params) {
  return zeph_hcs::honour_limits(params) != zeph_hcs::stop_cause::none;
}

// Whether the last local run, which found no better point, ended at a
// feasible one: no better than the best certified point (a point the file
// gives, say), so it found that point's basin or a worse one. Restarts from
// random points then seldom pay before the search has a bound; the passes
// run local solves in the boxes that can still hold a better point. The
// restarts are for a run that ends at no feasible point.
bool ended_at_known_basin(zeph::work_node const& node) {
  return zeph_hcs::session_of(node).steps.last_lopt_end.has_value();
}

}  // namespace

int strategy_pre(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db) {
  toolkit_calls& tk = toolkit();
  if (limit_reached(params)) return 0;
  if (params.hopt1) tk.heuristic_glopt(params, node);
  if (limit_reached(params)) return 0;
  if (params.lopt) {
    params.hcs_mode_b = params.hopt1 ? 2 : 0;
    params.hcs_mode_d = params.hopt1 ? 2 : 1;
    bool found = tk.local_optimization(params, node);
    if (found) tk.best_point_update(params, node, nullptr, db);
    params.hcs_mode_b = 0;
    unsigned const retries =
        pre_phase_retries((**node->model_handle).number_of_variables(), static_cast<unsigned>(params.lopt_retries));
    for (unsigned i = 0; !found && !ended_at_known_basin(*node) && i < retries && !limit_reached(params); ++i) {
      found = tk.local_optimization(params, node);
      if (found) tk.best_point_update(params, node, nullptr, db);
    }
  }
  if (limit_reached(params)) return 0;
  if (params.kj) tk.kj_generation(params, node);
  if (limit_reached(params)) return 0;
  zeph::search_graph_walker walker;
  // A box small from the start (every variable fixed, say) never reaches
  // the passes that prove points: its centre is proved here.
  if (tk.check_box_dm(params, node, db, nullptr, walker)) {
    zeph_hcs::certify_box_centre(*node);
    return 1;
  }
  zeph_hcs::model_update(params, node, db);
  return 0;
}
