#pragma once
// The strategy's only ways to talk to the management modules and the outside
// engines: each builds its module or engine in place, makes one call and
// destroys it. do_infer is the strategy's only way to ask the built-in engine.

#include <cstdint>
#include <optional>
#include <vector>

#include "api/datamap.hpp"
#include "api/handles.hpp"
#include "api/ie_return_type.hpp"
#include "api/inference_engine.hpp"
#include "api/statistic_info.hpp"
#include "platform/core/interval.hpp"
#include "platform/services/id_positions.hpp"
#include "platform/services/search_graph.hpp"
#include "quistor/quistor_strategy.hpp"

namespace kelp {
class database;
}

namespace zeph_im {

class qix_engine;

// Tells whether the bound work node is marked infeasible: service "check",
// code 100 when it is, else 0.
class check_infeas : public zeph::inference_engine {
 public:
  explicit check_infeas(gptr<zeph::work_node> const& node)
      : zeph::inference_engine(node, "Check Infeasibility") {}

  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return stats; }
  zeph::statistic_info cumulative_stat() override { return stats; }

  zeph::statistic_info stats{1.0, 0};
};

}  // namespace zeph_im

// The objective gradient of each kept box, by search-node id, reduced to
// what its split reads from it: the variable the split's smear rule chooses
// on the box as it was kept (an original-variable index, -1 when no range
// can be cut). Nothing narrows a kept box before its split, so the choice
// is the one the gradient would give then; tens of thousands of boxes are
// kept, and the whole gradient took a float or more per variable each. The
// choices lie in one flat table: a hash map's node and bucket took some
// forty bytes a box.
class objgrad_map {
 public:
  void set(unsigned id, int choice) { choices_.set(id, static_cast<std::uint32_t>(choice)); }
  std::optional<int> find(unsigned id) const {
    std::optional<std::uint32_t> const kept = choices_.find(id);
    return kept ? std::optional<int>(static_cast<int>(*kept)) : std::nullopt;
  }
  void erase(unsigned id) { choices_.erase(id); }

 private:
  zeph::id_positions choices_;
};

// The deltas applied to the work node so far stay with its search node.
void commit_deltas(ptr<zeph::work_node>& node, zeph::search_graph_walker& walker,
                   ptr<zeph::search_graph>& graph, ptr<kelp::database>& db);

// The work node and the walker move to the search node id; with kill (and a
// graph) the node left is removed.
void move_focus2(ptr<zeph::work_node>& node, zeph::search_graph_walker& walker, ptr<zeph::search_graph>* graph,
                 ptr<kelp::database>& db, unsigned id, bool kill);
void move_focus(ptr<zeph::work_node>& node, zeph::search_graph_walker& walker, ptr<zeph::search_graph>& graph,
                ptr<kelp::database>& db, unsigned id);
// Removes the node under work; nothing without a graph.
void delete_box(ptr<zeph::work_node>& node, ptr<kelp::database>& db, ptr<zeph::search_graph>* graph,
                zeph::search_graph_walker& walker);

// Makes v the problem's best known value ("fmin") when it is below it.
void update_global_best_point(ptr<zeph::work_node>& node, ptr<zeph::search_graph>* graph,
                              ptr<kelp::database>& db, double v);
// The best known upper bound of the global minimum; +infinity when none.
double get_best_point(ptr<zeph::work_node>& node);
// Keeps only the best point, then refreshes "fmin" from it.
void purge_point_table(ptr<zeph::work_node>& node, ptr<zeph::search_graph>* graph, ptr<kelp::database>& db);

// Applies the split of the work node's box proposed by the basic splitter,
// in the variable kept for the node, if any. Answers the number of
// split deltas (0: no range of the box can be cut).
int do_basic_split(ptr<zeph::work_node>& node, strategy_stats& stats, objgrad_map const& objgrads);

// The ids of the children of the walker's node, ascending.
void get_children_vector(zeph::search_graph_walker const& walker, std::vector<unsigned>& ids);

// True when the work node is marked infeasible.
bool check_box_infeas(strategy_parameters const& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                      ptr<zeph::search_graph>* graph, zeph::search_graph_walker& walker);

// Whether the objective tells no box from another: there is none, or its
// range over the variables' declared bounds (a constant) is already
// narrower than small_box_threshold.
bool objective_is_flat(strategy_parameters const& params, zeph::model const& m);

// True when the box is small ("obj diameter" below small_box_threshold, or
// for a flat objective (see objective_is_flat) the widest variable range);
// the box has then been handed to Solution Management.
bool check_box_db_size(strategy_parameters const& params, bool flat_objective, ptr<zeph::work_node>& node,
                       ptr<kelp::database>& db, ptr<zeph::search_graph>* graph,
                       zeph::search_graph_walker& walker);

// Hands the box under work to Solution Management as a solution box; with a
// graph its node leaves the search.
void record_solution_box(ptr<zeph::work_node>& node, ptr<kelp::database>& db, ptr<zeph::search_graph>* graph,
                         zeph::search_graph_walker& walker);

// Asks the engine, applies the answer's deltas to the work node and adds the
// engine's counters to stats. Answers the number of deltas.
int do_infer(ptr<zeph::work_node>& node, zeph_im::qix_engine& engine, zeph::control_data const& cd,
             zeph::ie_return_type& ans, strategy_stats& stats);
