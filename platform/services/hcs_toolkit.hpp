#pragma once
// The strategy toolkit: loading a problem file into a database, a work node
// and a search graph, and the search steps the strategies share. Every call
// takes the program's parameter record (its toolkit part).
//
// Command line: hcs_parse sorts the arguments: an argument listed among the
// value options takes the next argument as its value, "--" and any other
// argument starting with '+' or '-' (but not "-" alone) is a switch, every
// other argument names a problem file. The toolkit's own option "-t
// SECONDS" (the time limit of each problem file, 0 for none) is read into
// the record unless the program lists "-t" among its own value options, and
// so is "-m MB" (the memory budget). Its result is the number of arguments
// taken (positive), or -1 after a message on the error stream when a value
// option lacks its value or the toolkit refuses the value of its own option
// (option_values.hpp); the scan goes on to the end either way.

#include <ctime>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "api/handles.hpp"
#include "platform/services/hcs_parameters.hpp"
#include "platform/services/search_graph.hpp"

namespace kelp {
class database;
}

namespace zeph {
class work_node;
}

namespace zeph_hcs {

using option_pairs = std::vector<std::pair<std::string, std::string>>;

int hcs_parse(int argc, char** argv, hcs_parameters& params,
              std::vector<std::string> const& value_options, std::vector<std::string>& switches,
              option_pairs& pairs, std::vector<std::string>& files);

// The toolkit's options and what they do, for a program's usage text.
std::string hcs_usage_options();
std::string hcs_usage_description();

// "--help" anywhere on the command line prints the usage text on the
// standard output stream, else "--version" the line "PROGRAM version V";
// true when either was answered, and the program then ends with status 0
// without solving anything.
bool hcs_answer_help_or_version(int argc, char** argv, std::string const& program,
                                void (*print_usage)(std::ostream&));

// Arms SIGALRM for the current problem after seconds, fractions included
// (0: no alarm). The alarm, like an interrupt, only notes that the search
// must stop.
void hcs_set_alarm(double seconds);

// An interrupt (SIGINT, SIGTERM) ends the current problem cleanly: its search
// stops as at the time limit and its report is still written; the program
// then ends the run (run_interrupt_signal). A second interrupt ends the
// process.
void hcs_catch_standard_signals(std::string const& timing_name, std::string const& base_name);

// Loads the problem file (GAMS scalar model) at path and makes its database,
// work node (on the initial box) and search graph (its root holding that
// box). The handles stay valid until cleanup(params, 3, ...). level must be 3.
void init_from_file(hcs_parameters& params, std::string const& path, int level,
                    ptr<kelp::database>& db, ptr<zeph::work_node>& node,
                    ptr<zeph::search_graph>& graph, bool);

// Level 4 surrounds a main loop: init checks that the three handles are those
// of a loaded problem; cleanup(…, 4, …) notes whether the loop ran out of
// time and, when it ran out of boxes, finishes the last box (kill_current). cleanup(…, 3, …)
// releases everything the problem's init_from_file made, together with the
// per-problem records (best value, points, solution boxes). Handles of no
// loaded problem raise api_exception (type 1) in init; cleanup ignores them.
void init(hcs_parameters& params, int level, gptr<kelp::database>& db,
          gptr<zeph::work_node>& node, gptr<zeph::search_graph>& graph);
void cleanup(hcs_parameters& params, int level, gptr<kelp::database>& db,
             gptr<zeph::work_node>& node, gptr<zeph::search_graph>& graph);

// The end of the problem's time budget in whole seconds, start_time +
// time_limit rounded up; 0 when time_limit is 0 (no limit).
std::time_t budget_end(hcs_parameters const& params);

// Narrows the work node's box by interval propagation of the constraints (and
// of the objective against the best value known), keeping every feasible
// point; the root of the search graph gets the narrowed box. True when the
// box changed. An infeasible box is marked infeasible, never emptied. The
// propagation stops early, with what it narrowed so far, when the time
// budget runs out.
bool search_box_reduction(hcs_parameters const& params, gptr<zeph::work_node>& node);

// Adds the Karush-John system to the work node's model. True when added.
// When a node kind cannot be differentiated or the time budget ends first,
// the model keeps no multiplier and no row, one warning line goes to the
// error stream and the answer is false: the rows are an aid, not a need.
bool kj_generation(hcs_parameters const& params, gptr<zeph::work_node>& node);

// Brings the work node to its model after the model grew ("model update").
// Ordering the nodes of a large model takes tenths of a second: a limit
// reached meanwhile ends it, and the answer is false. The work node then
// keeps its former order, and the search is to stop before it starts.
bool model_update(hcs_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db);

// Makes the split branches applied to the work node children of the
// walker's node; each child holds the work node's box narrowed by its branch
// and the hooks' changes, and becomes a leaf. A box the splitter marked as
// unsplittable becomes a solution box instead.
void perform_split(hcs_parameters& params, gptr<zeph::work_node>& node,
                   zeph::search_graph_walker& walker, gptr<zeph::search_graph>& graph,
                   gptr<kelp::database>& db);

// Removes leaves whose stored objective lower bound ("obj lowbound" in
// "search info") exceeds params.best_value; never the walker's node.
void perform_purge(hcs_parameters& params, gptr<zeph::work_node>& node,
                   zeph::search_graph_walker& walker, gptr<zeph::search_graph>& graph,
                   gptr<kelp::database>& db);

// --- search steps on the box under work -----------------------------------
// Every step works on the work node's box and keeps every feasible point
// that can improve on the best verified value ("fmin").

// Box choice: the leaf of the search graph that box_criteria rank first;
// each criterion names a column of "search info" and a code: 14 the least
// value first, 15 the greatest first (missing values last); later criteria
// break ties, and node ids the rest; every alternate_every-th choice ranks
// by alternate_criteria instead. Work node and walker move onto it (the
// node left is removed when kill_current is set). False when no leaf is
// left or the search must stop.
bool choose_box(hcs_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                ptr<zeph::search_graph>& graph, zeph::search_graph_walker& walker);
// Box decision: true when the box needs no more work: proved infeasible,
// its objective lower bound above the best verified value, or small enough
// ("obj diameter" below small_box_threshold) to be a solution box (handed to
// Solution Management). With a graph the box leaves the search; without
// one (before the search) the outcome is kept for the reports.
bool check_box_dm(hcs_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                  ptr<zeph::search_graph>* graph, zeph::search_graph_walker& walker);

// Samples the box in double precision (the problem file's levels and known
// optima, the box midpoint and 4 * hcs_count_c random points); the best
// point that satisfies the constraints (to 1e-5) becomes the candidate and
// is recorded at once when it may improve on the best verified value.
void heuristic_glopt(hcs_parameters const& params, gptr<zeph::work_node>& node);
// Ipopt within the box from the start hcs_mode_b names: 0 the box midpoint
// on the first call in this mode for a box and random points of the box
// after, 1 a random point, 2 the sampling's candidate (the midpoint when
// none), 3 the best stored point. True when it found a feasible point (to
// 1e-5) better than the best verified value, which becomes the candidate;
// the value of any feasible end, better or not, is kept as last_lopt_end.
// Ipopt runs with the problem's set-up (1 exact second derivatives, 2 a
// limited-memory Hessian): setting_61 when it fixes one, else the answer
// "choice" of the registered chooser engine (hcs_plugins.hpp; "choose" with
// "weight_sc", "weight_fmin" and "exclude_solvers" from setting_59, 60 and
// 58), asked once per problem on the first box that gets a local
// optimization; set-up 1 without either, for any other answer and when the
// chooser fails (with a message on the error stream). The chooser may
// narrow the node soundly.
bool local_optimization(hcs_parameters const& params, gptr<zeph::work_node>& node);

// Stores the candidate in the table "point", verified or not (see
// point_verification.hpp); a verified value below "fmin" becomes "fmin".
void best_point_update(hcs_parameters const& params, ptr<zeph::work_node>& node, ptr<zeph::search_graph>* graph,
                       ptr<kelp::database>& db);
// A last local optimization over the problem's bounds from the best point.
void search_points(hcs_parameters const& params, gptr<zeph::work_node>& node);
// Lists the stored points that lie in the box on standard output.
void trace_points(hcs_parameters const& params, gptr<zeph::work_node>& node);
// Proves the centre of the box (or a point near it, point_verification.hpp)
// feasible and stores it as a verified point; false when no proof holds or
// none improves on the best verified value. A box small from the start
// (every variable fixed, say) never reaches the steps that prove points:
// the pre-phases prove its centre with this, and check_box_dm the centre of
// every box it makes a solution box (propagation may have made it small
// before any step looked for a point in it).
bool certify_box_centre(zeph::work_node& wn);

// Forward-backward propagation of the constraints and of the objective
// capped at "fmin", applied as one delta; multiplies second_factor by the
// ratio of the new to the old volume. A box proved empty is marked
// infeasible.
void constraint_propagation(hcs_parameters const& params, gptr<zeph::work_node>& node);
// True when the round since second_factor was set to 1 shrank the volume to
// at most contraction_factor of what it was, or its LP bounds cut more than
// lp_contraction_cut of a range's width (a relaxation built again over the
// narrower box is tighter and cuts again), at most max_contraction_rounds
// times per box.
inline constexpr double contraction_factor = 0.7;
inline constexpr double lp_contraction_cut = 0.1;
inline constexpr unsigned max_contraction_rounds = 8;
bool good_contraction(hcs_parameters const& params, gptr<zeph::work_node>& node);
// With a verified best value: cuts from each end of the box's widest ranges
// the slabs that propagation proves to hold no point of value at most
// "fmin".
void exclusion_box(hcs_parameters const& params, gptr<zeph::work_node>& node);
// Folds the deltas applied to the node since its last commit into one.
void delta_compress(hcs_parameters const& params, gptr<zeph::work_node>& node, gptr<kelp::database>& db);

// Flags (1) in hard the original variables (by index) that the registered
// hard-variables engine (hcs_plugins.hpp) names and that can be cut; without
// that engine, or when it names none (no such variable, or a model it cannot
// judge), those whose scaled width is at least half the largest. Mode 2 is
// the only mode.
void hardvars(hcs_parameters const& params, gptr<zeph::work_node>& node, int mode, std::vector<unsigned>& hard);
// Proposes the bisection at safeguarded_mid of the flagged variable of
// greatest scaled width, when that is at least half the greatest of all
// (else the widest overall, as when none is flagged), as a split
// of the node, or with multisplit_variables set the hard-variables engine's
// multisplit (hcs_parameters.hpp); a box without a range to cut is marked for perform_split to
// record as a solution box.
void splitter(hcs_parameters const& params, gptr<zeph::work_node>& node, std::vector<unsigned>* hard, bool);
// linear_relaxation has the registered relaxation engine (hcs_plugins.hpp)
// build a linear relaxation of the problem over the box, the objective
// capped at the best verified value; rows that prove the box empty mark it
// infeasible. linear_solve narrows both bounds of the flagged original
// variables (hard, in variable order) and a linear objective to the
// engine's rigorous LP bounds over the relaxation, each LP over the
// box as the LPs before narrowed it, or marks the box infeasible on the
// engine's proof; on a large model it bounds as many variables as its share
// of the pass allows (bound_lp_budget.hpp) and the next step goes on from
// there;
// linear_unrelaxation drops the relaxation. Without a registered engine, or
// for a model the engine cannot relax, these leave the box as it is.
void linear_relaxation(hcs_parameters const& params, gptr<zeph::work_node>& node);
void linear_unrelaxation(hcs_parameters const& params, gptr<zeph::work_node>& node);
void linear_solve(hcs_parameters const& params, gptr<zeph::work_node>& node, std::vector<unsigned> const& hard);

}  // namespace zeph_hcs

// Notes the end of a problem file: -1 after the file failed releases every
// problem still loaded (as cleanup(…, 3, …) would) and cancels the alarm.
void write_output(int status);
