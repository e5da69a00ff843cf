// The toolkit's search steps on the work node and the search graph.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <list>
#include <memory>
#include <vector>

#include "api/delta_bound.hpp"
#include "api/delta_undo.hpp"
#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/box_volume.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/interval_propagation.hpp"
#include "platform/services/kj_generation.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/table_reads.hpp"

namespace zeph_hcs {

namespace {

kelp::database const* database_of(zeph::work_node const& node) {
  return node.dbase ? node.dbase->get_local_copy() : nullptr;
}

using branch_combination = std::vector<zeph::delta const*>;

// Every way of taking one branch of each pending split: the children that
// together cover the box.
std::list<branch_combination> child_branches(zeph::work_node const& node) {
  std::list<branch_combination> combos{{}};
  for (auto const& [split_id, branches] : node.pending_splits) {
    std::list<branch_combination> next;
    for (branch_combination const& c : combos)
      for (auto const& branch : branches) {
        branch_combination grown = c;
        for (zeph::delta const& d : branch) grown.push_back(&d);
        next.push_back(std::move(grown));
      }
    combos = std::move(next);
  }
  return combos;
}

// The box narrowed by the branch; the undo records go to undo, last
// applied last. A delta that refuses leaves the box wider, which loses no
// point.
bool narrow_by_branch(zeph::work_node& box, branch_combination const& branch,
                      std::vector<std::unique_ptr<zeph::undelta_base>>& undo) {
  for (zeph::delta const* d : branch) {
    if (d->empty()) continue;
    zeph::undelta_base* record = nullptr;
    (*d)->apply(box, record, 0);
    undo.emplace_back(record);
  }
  for (zeph::interval const& r : box.ranges)
    if (r.is_empty()) return false;
  return true;
}

// The branch only narrows ranges (bound deltas, or none), which its undo
// records restore exactly.
bool narrows_only(branch_combination const& branch) {
  return std::all_of(branch.begin(), branch.end(), [](zeph::delta const* d) {
    return d->empty() || dynamic_cast<zeph::bound_delta const*>(d->get()) != nullptr;
  });
}

// Each child is the work node's own box narrowed by its branch, committed,
// and restored: no copy of the work node (every node's range, its deltas and
// undo records) per child. The hooks see the box as a child would, without
// pending splits.
std::vector<unsigned> add_children_in_place(zeph::work_node& wn, std::list<branch_combination> const& branches,
                                            zeph::search_graph_walker& walker, zeph::search_graph& graph) {
  // Moving the maps keeps their elements, which the branches point to.
  auto const pending = std::move(wn.pending_splits);
  auto const split_of = std::move(wn.split_of_delta);
  wn.pending_splits.clear();
  wn.split_of_delta.clear();
  std::vector<unsigned> children;
  for (branch_combination const& branch : branches) {
    std::vector<std::unique_ptr<zeph::undelta_base>> undo;
    if (narrow_by_branch(wn, branch, undo)) children.push_back(graph.add_child(walker, wn)->node_id);
    for (auto r = undo.rbegin(); r != undo.rend(); ++r)
      if (*r) (*r)->unapply(wn, 0);
  }
  return children;
}

// The same with a copy of the work node per child, for branches of other
// deltas, whose effect an undo record need not reverse.
std::vector<unsigned> add_children_by_copy(zeph::work_node const& wn, std::list<branch_combination> const& branches,
                                           zeph::search_graph_walker& walker, zeph::search_graph& graph) {
  std::vector<unsigned> children;
  for (branch_combination const& branch : branches) {
    zeph::work_node child(wn);
    child.pending_splits.clear();
    child.split_of_delta.clear();
    std::vector<std::unique_ptr<zeph::undelta_base>> undo;
    if (narrow_by_branch(child, branch, undo)) children.push_back(graph.add_child(walker, child)->node_id);
  }
  return children;
}

// A box the splitter found no range to cut in is as small as the search
// can make it: it becomes a solution box and leaves the search.
void record_unsplittable(zeph::work_node& wn, zeph::search_graph_walker& walker, gptr<zeph::search_graph>& graph,
                         gptr<kelp::database>& db) {
  step_memory& mem = session_of(wn).steps;
  if (!mem.unsplittable) return;
  mem.unsplittable = false;
  ptr<zeph::work_node> node(wn);
  ptr<zeph::search_graph> g(*graph);
  ptr<kelp::database> d(*db);
  zeph::solution_management solutions(&node, &walker, &d, &g);
  zeph::control_data cd;
  cd.service(walker.empty() ? "add" : "add/remove");
  solutions.manage(cd);
}

}  // namespace

std::time_t budget_end(hcs_parameters const& params) {
  return params.time_limit <= 0 ? 0 : params.start_time + static_cast<std::time_t>(std::ceil(params.time_limit));
}

bool search_box_reduction(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  zeph::work_node& wn = *node;
  zeph::model const& m = model_of(wn);
  std::vector<zeph::interval> ranges = wn.ranges;
  zeph::interval_propagation propagation(m);
  if (!propagation.run(ranges, budget_end(params), interrupt_noted)) {
    // Proved empty: the box is kept whole and marked, so the strategy's own
    // infeasibility check reports it.
    wn.infeasible = true;
    return false;
  }
  bool changed = false;
  for (std::size_t i = 0; i < ranges.size(); ++i)
    changed = changed || ranges[i].inf() != wn.ranges[i].inf() || ranges[i].sup() != wn.ranges[i].sup();
  if (!changed) return false;
  wn.ranges = std::move(ranges);
  wn.log_volume = zeph::box_log_volume(m, wn.ranges);
  if (problem_session* s = problem_session::find(database_of(wn)))
    if (auto root = s->graph->find(wn.node_id); !root.empty()) s->graph->commit(root, wn);
  return true;
}

bool kj_generation(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  // The Karush-John rows only sharpen the search: without them every
  // enclosure stays sound, so the file is solved all the same.
  auto without_rows = [](std::exception const& e) {
    std::cerr << "Warning: " << e.what() << "; solving without the Karush-John rows" << std::endl;
    return false;
  };
  try {
    return zeph::kj_generation(model_of(*node), budget_end(params), interrupt_noted);
  } catch (zeph::nyi_exception const& e) {
    return without_rows(e);
  } catch (zeph::kj_budget_spent const& e) {
    return without_rows(e);
  }
}

bool model_update(hcs_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db) {
  zeph::full_model_management module(&node, &db, nullptr,
                                     zeph::load_poll([&params] { stop_before_search_if_limited(params); }));
  zeph::control_data cd;
  cd.service("model update");
  try {
    module.manage(cd);
  } catch (stopped_before_search const&) {
    return false;
  }
  return true;
}

void perform_split(hcs_parameters& params, gptr<zeph::work_node>& node, zeph::search_graph_walker& walker,
                   gptr<zeph::search_graph>& graph, gptr<kelp::database>& db) {
  honour_limits(params);
  zeph::work_node& wn = *node;
  if (wn.pending_splits.empty()) {
    record_unsplittable(wn, walker, graph, db);
    return;
  }
  if (walker.empty() || !graph->holds(walker->node_id))
    throw zeph::api_exception(zeph::api_strategy_error, "perform_split: the walker stands on no node of the search graph");
  std::list<branch_combination> const branches = child_branches(wn);
  std::vector<unsigned> const children = std::all_of(branches.begin(), branches.end(), narrows_only)
                                             ? add_children_in_place(wn, branches, walker, *graph)
                                             : add_children_by_copy(wn, branches, walker, *graph);
  session_of(wn).steps.lp_bases.hand_down(wn.node_id, children);
  session_of(wn).steps.bound_lps.hand_down(wn.node_id, children);
  if (!children.empty()) graph->release_split(walker);
  // The branches are children now; a second split step must not repeat them.
  wn.pending_splits.clear();
  wn.split_of_delta.clear();
}

void perform_purge(hcs_parameters& params, gptr<zeph::work_node>&, zeph::search_graph_walker& walker,
                   gptr<zeph::search_graph>& graph, gptr<kelp::database>& db) {
  honour_limits(params);
  double const best = params.best_value;
  if (!(best < std::numeric_limits<double>::infinity())) return;
  kelp::standard_table const* info = db->table(zeph::search_info_table_name);
  if (info == nullptr) return;
  std::vector<zeph::search_graph_walker> const leaves(graph->leaves().begin(), graph->leaves().end());
  for (zeph::search_graph_walker const& leaf : leaves) {
    if (leaf == walker || leaf->info_row == zeph::full_node::no_row) continue;
    double low = 0.0;
    // Only a bound known to lie above the best value condemns a box; a
    // missing or NaN bound keeps it.
    if (zeph::read_cell(*info, leaf->info_row, "obj lowbound", low) && low > best)
      graph->remove(leaf, false, walker.get());
  }
}

}  // namespace zeph_hcs
