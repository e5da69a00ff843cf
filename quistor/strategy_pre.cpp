// The start of a problem's search: no best value yet, the trivial cases, the
// Karush-John system.

#include <iostream>
#include <limits>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/kj_generation.hpp"
#include "platform/services/management_modules.hpp"
#include "quistor/quistor_strategy.hpp"
#include "quistor/strategy_utils.hpp"

int strategy_pre(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db) {
  update_global_best_point(node, nullptr, db, std::numeric_limits<double>::infinity());
  // Without a graph these checks use no walker.
  zeph::search_graph_walker walker;
  if (check_box_infeas(params, node, db, nullptr, walker)) return 1;
  if (check_box_db_size(params, node, db, nullptr, walker)) return 1;
  params.setting_49 = false;
  // The Karush-John rows only sharpen the search: without them every
  // enclosure stays sound, so the file is solved all the same.
  auto without_rows = [](std::exception const& e) {
    std::cerr << "Warning: " << e.what() << "; solving without the Karush-John rows" << std::endl;
  };
  try {
    zeph_hcs::kj_generation(params, node);
  } catch (zeph::nyi_exception const& e) {
    without_rows(e);
  } catch (zeph::kj_budget_spent const& e) {
    without_rows(e);
  }
  zeph::full_model_management module(&node, &db);
  zeph::control_data cd;
  cd.service("model update");
  module.manage(cd);
  return 0;
}
