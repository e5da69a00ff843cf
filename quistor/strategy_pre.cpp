// The start of a problem's search: no best value yet, the trivial cases, the
// Karush-John system.

#include <limits>

#include "api/work_node.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/management_modules.hpp"
#include "quistor/quistor_strategy.hpp"
#include "quistor/strategy_utils.hpp"

int strategy_pre(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db) {
  update_global_best_point(node, nullptr, db, std::numeric_limits<double>::infinity());
  // Without a graph these checks use no walker.
  zeph::search_graph_walker walker;
  if (check_box_infeas(params, node, db, nullptr, walker)) return 1;
  // A box small from the start (every variable fixed, say) never reaches
  // the passes that prove box centres: its centre is proved here.
  if (check_box_db_size(params, objective_is_flat(params, **node->model_handle), node, db, nullptr, walker)) {
    zeph_hcs::certify_box_centre(*node);
    return 1;
  }
  params.setting_49 = false;
  // The Karush-John system and the model update take seconds on a large
  // model: a limit reached before either leaves the whole box unexplored.
  if (zeph_hcs::limit_reached(params)) return 0;
  zeph_hcs::kj_generation(params, node);
  if (zeph_hcs::limit_reached(params)) return 0;
  zeph_hcs::model_update(params, node, db);
  return 0;
}
