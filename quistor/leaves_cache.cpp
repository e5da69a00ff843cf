// The leaves cache of the main loop.

#include <cmath>
#include <iostream>

#include "api/work_node.hpp"
#include "platform/services/management_modules.hpp"
#include "quistor/leaves_cache.hpp"

namespace zeph {

void leaves_cache::insert(unsigned id, double const& bound) {
  if (bound > cutoff_) return;
  // A NaN bound would break the ordering of the set; as a bound it proves
  // nothing, which is what -infinity says.
  leaves_.emplace(id, std::isnan(bound) ? -std::numeric_limits<double>::infinity() : bound);
}

void leaves_cache::cutoff(double const& v) {
  if (!(cutoff_ > v)) return;
  cutoff_ = v;
  if (leaves_.empty() || !(leaves_.rbegin()->second > v)) return;
  // The greatest id with bound v sorts after every leaf of bound v: what
  // follows it lies above v.
  leaves_.erase(leaves_.upper_bound({std::numeric_limits<unsigned>::max(), v}), leaves_.end());
}

int leaves_cache::choose_box(zeph_hcs::hcs_parameters const& params, ptr<work_node>& node, ptr<kelp::database>& db,
                             ptr<search_graph>& graph, search_graph_walker& walker) {
  if (params.toolkit_steps[zeph_hcs::hcs_parameters::verbose_box_choice]) std::cout << "STRAT: Choosing new box..." << std::endl;
  // A leaf the toolkit's purge has removed from the graph meanwhile is gone
  // for good: moving the focus to it would fail.
  while (!leaves_.empty() && !graph->holds(leaves_.begin()->first)) leaves_.erase(leaves_.begin());
  if (leaves_.empty()) return 0;
  focus_management focus(&node, &walker, &db, &graph);
  control_data cd;
  if (params.kill_current) {
    cd.set("relaxation_kills", basic_alltype(params.focus_relaxation_kills()));
    cd.set("just_this", basic_alltype(params.focus_just_this()));
    cd.service("move focus and kill");
  } else {
    cd.service("move focus");
  }
  auto const lowest = leaves_.begin();
  cd.set("#", basic_alltype(lowest->first));
  leaves_.erase(lowest);
  focus.manage(cd);
  return 1;
}

void leaves_cache::print() const {
  std::cout << "begin leaves cache:" << std::endl;
  for (auto const& [id, bound] : leaves_) std::cout << id << ", " << bound << std::endl;
  std::cout << "end leaves cache." << std::endl;
}

}  // namespace zeph
