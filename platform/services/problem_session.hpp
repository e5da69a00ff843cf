#pragma once
// Everything the toolkit keeps for one loaded problem: the model, the
// database, the work node, the search graph, the handles it hands out and
// the solution boxes. Sessions are found by their database, so that modules
// built on a database handle reach their problem's records; closing a
// session frees all of it, and nothing carries over to the next problem.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/handles.hpp"
#include "api/inference_engine.hpp"
#include "api/work_node.hpp"
#include "platform/core/interval.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/load_poll.hpp"
#include "platform/core/model.hpp"
#include "platform/services/bound_lp_budget.hpp"
#include "platform/services/bound_lp_schedule.hpp"
#include "platform/services/lp_basis_store.hpp"
#include "platform/services/run_limits.hpp"
#include "platform/services/search_gap.hpp"
#include "platform/services/search_graph.hpp"

namespace zeph_hcs {

// A box that the search finished as small enough: its original variables'
// ranges and the objective's range over it (minimization sense).
struct solution_box {
  unsigned node_id = 0;
  std::vector<zeph::interval> variables;
  zeph::interval objective;
};

// What the toolkit's search steps keep between their calls on one problem.
struct step_memory {
  // The last point a search step found (one value per original variable),
  // with its objective value in double (minimization sense); empty when none.
  std::vector<double> candidate;
  double candidate_value = 0.0;
  // The objective value of the feasible point the last local optimization
  // ended at, better than the best verified value or not; none when it
  // ended at no feasible point.
  std::optional<double> last_lopt_end;
  // The box the contraction rounds and local optimizations were counted on.
  unsigned rounds_box = 0;
  unsigned contraction_rounds = 0;
  unsigned lopt_calls = 0;
  // The local optimizer set-up of the problem (1 exact second derivatives,
  // 2 limited-memory Hessian); 0 until the first local optimization picks it.
  int lopt_setup = 0;
  // Set by the splitter when no range of the box can be cut.
  bool unsplittable = false;
  // How the box decision without a search graph ended ("" while open).
  std::string prephase_outcome;
  // The local optimizer, kept so that its problem and solver are set up
  // once per problem (null until the first local optimization).
  std::unique_ptr<zeph::inference_engine> local_optimizer;
  // The relaxation engine holding the linear relaxation of the box under
  // work, from linear_relaxation to linear_unrelaxation; null when no
  // relaxation was built or it has no rows.
  std::unique_ptr<zeph::inference_engine> relaxation;
  bool relaxed = false;
  // The best verified value as last read from the table "global info" (a
  // number, or +inf for none), and the row it was read from. A write of the
  // table replaces its row by one under a new id (a table never gives an id
  // twice), so the value holds while that row is the table's; the steps ask
  // for it some ten times a pass.
  kelp::standard_table const* global_info = nullptr;
  unsigned long long verified_value_row = 0;
  double verified_value = 0.0;
  // The LP bases kept with the boxes, by node id.
  lp_basis_store lp_bases;
  // Which variables' bound LPs each box runs, kept with the boxes.
  bound_lp_schedule bound_lps;
  // How many of them one step runs, and where the next step goes on.
  bound_lp_budget lp_budget;
  // The last linear solve step cut a range by more than lp_contraction_cut:
  // the contraction round is worth repeating.
  bool lp_narrowed = false;
};

class problem_session {
 public:
  // Opens a session on m: fresh database with the problem tables, work node
  // on the declared bounds, search graph rooted at that box. The poll, when
  // given, may end the opening by throwing; what was made is then freed,
  // or left to the exit when the poll says so.
  static problem_session& open(std::unique_ptr<zeph::model> m, std::string source, zeph::load_poll poll = {});
  // The session of db, or null.
  static problem_session* find(kelp::database const* db);
  // The session of db; api_exception (type 1) when there is none.
  static problem_session& of(kelp::database const* db);
  // Closes the session of db. The last problem of a run, or one an
  // interrupt ended, leaves its memory to the process's exit (see
  // set_last_of_run); any other is retired, its memory freed in slices while
  // the next problem runs (retired_problems.hpp).
  static void close(kelp::database const* db);
  // Whether the problem opened next is the run's last. Freeing a large
  // model's graph takes seconds of small frees, all after the problem's
  // limit; when the process ends right after the problem, its exit returns
  // that memory at once. Between problems memory is always freed, a slice
  // at a time while the next problem runs.
  static void set_last_of_run(bool last);
  // Whether what the current problem made may be left to the process's
  // exit: it is the run's last, or an interrupt ended the run.
  static bool memory_left_to_exit();
  // Closes every open session (after a failed problem, whose handles the
  // program may not have).
  static void close_all();
  static std::size_t open_count();

  problem_session(problem_session const&) = delete;
  problem_session& operator=(problem_session const&) = delete;
  ~problem_session();

  std::string source;
  std::unique_ptr<zeph::model> problem;
  std::unique_ptr<kelp::database> database;
  std::unique_ptr<zeph::work_node> node;
  std::unique_ptr<zeph::search_graph> graph;
  ptr<kelp::database> db_handle;
  ptr<zeph::work_node> node_handle;
  ptr<zeph::search_graph> graph_handle;
  std::vector<solution_box> solutions;
  // Set when the main loop ended (note_search_stop): the limit that stopped
  // it, if any; the pass limit is set by the strategy that counts passes.
  stop_cause stopped_by = stop_cause::none;
  // Set by the strategy whose main loop ended because the certified
  // enclosure met the requested gap (boxes may be left).
  bool ended_within_gap = false;
  // The gap the strategy was asked to meet; the report says why a complete
  // search could not meet it.
  search_gap requested_gap;
  step_memory steps;

 private:
  problem_session() = default;
};

}  // namespace zeph_hcs
