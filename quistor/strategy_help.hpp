#pragma once
// Box processing: the road of one box through the built-in engine, deciding
// after each step whether the box is kept or finished.

#include <vector>

#include "api/handles.hpp"
#include "platform/core/interval.hpp"
#include "platform/services/search_graph.hpp"
#include "platform/strategy/failure_backoff.hpp"
#include "quistor/local_point_schedule.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_strategy.hpp"
#include "quistor/strategy_utils.hpp"

namespace kelp {
class database;
}

// Results of ProcessBox and ProcessBox2.
enum box_result : int {
  box_kept = 0,
  box_infeasible = -1,
  box_discarded = -2,
  box_eliminated = -3,
  box_small = -4,
};

// What the main loop hands to every box processing; it owns all of it.
struct search_context {
  strategy_parameters& params;
  ptr<zeph::work_node>& node;
  ptr<zeph::search_graph>& graph;
  ptr<kelp::database>& db;
  zeph::search_graph_walker& walker;
  zeph_im::qix_engine& engine;
  // The best objective value found so far.
  double& fbest;
  strategy_stats& stats;
  objgrad_map& objgrads;
  Boxinfo& box;
  // objective_is_flat for the problem: its model is fixed during the search,
  // so this is decided once rather than for every box.
  bool flat_objective;
  // Which boxes a quick local solve starts from.
  zeph_im::local_point_schedule local_points{};
  // Whether a quick local solve has started from the problem file's levels.
  bool levels_tried = false;
  // Which boxes the LP bounds over the linear relaxation narrow once the
  // search's first passes are done: after four boxes in a row where they
  // paid nothing (see relaxation_paid; a narrowing that lets the tests
  // after it finish the box pays too), one box in two, four, eight, at
  // most sixty-four; a box where they paid brings every box back. On the
  // chain of 100 variables they never pay; on ex8_1_7 they prove every
  // other box empty, where skipping after a single failure tripled the
  // passes.
  zeph_im::failure_backoff relaxation_lps{4, 5};
};

// One box: feasibility, point analysis, propagation, objective enclosure,
// suboptimality and monotonicity. feas_in 1 (the initial box was certainly
// feasible) spares the constraint evaluation; feas receives the box's
// feasibility; first is cleared by the first call.
int ProcessBox(search_context& s, zeph::tristate_e feas_in, zeph::tristate_e& feas, bool& first);

// The second pass of a box with an interval Hessian: a higher-order centered
// form (or the improved gradient), then the same tests as ProcessBox.
int ProcessBox2(search_context& s, zeph::tristate_e feas);

// Splits the box under work into children of its search node; children
// receives their ids, ascending. A box that cannot be split is recorded as a
// solution box and leaves the search.
void split_chosen_box(search_context& s, std::vector<unsigned>& children);

// The feasibility that a code of "cstr_feval" tells; api_exception (type 14)
// for a code the service does not give.
zeph::tristate_e feasibility_of(int cstr_feval_code);

// The box cannot hold the global minimum: its objective lower bound lies
// above fbest, or the objective is empty over it.
bool check_subopt(zeph::interval const& f, double const& fbest);
