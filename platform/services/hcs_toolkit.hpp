#pragma once
// The strategy toolkit: loading a problem file into a database, a work node
// and a search graph, and the search steps the strategies share. Every call
// takes the program's parameter record (its toolkit part).
//
// Command line: the toolkit has no options of its own. hcs_parse sorts the
// arguments: an argument listed among the value options takes the next
// argument as its value, "--" and any other argument starting with '+' or
// '-' (but not "-" alone) is a switch, every other argument names a problem
// file. Its result is the number of arguments taken (positive), or -1 after
// a message on the error stream when a value option lacks its value.

#include <ctime>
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

// An interrupt (SIGINT, SIGTERM) ends the current problem cleanly: its search
// stops as if the time limit had passed and its report is still written. A
// second interrupt ends the process.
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

// The end of the problem's time budget, start_time + time_limit; 0 when
// time_limit is 0 (no limit).
std::time_t budget_end(hcs_parameters const& params);

// Narrows the work node's box by interval propagation of the constraints (and
// of the objective against the best value known), keeping every feasible
// point; the root of the search graph gets the narrowed box. True when the
// box changed. An infeasible box is marked infeasible, never emptied. The
// propagation stops early, with what it narrowed so far, when the time
// budget runs out.
bool search_box_reduction(hcs_parameters const& params, gptr<zeph::work_node>& node);

// Adds the Karush-John system to the work node's model. True when added.
// When the time budget ends first, zeph::kj_budget_spent is raised and the
// model keeps no multiplier and no row.
bool kj_generation(hcs_parameters const& params, gptr<zeph::work_node>& node);

// Makes the split branches applied to the work node children of the
// walker's node; each child holds the work node's box narrowed by its branch.
void perform_split(hcs_parameters& params, gptr<zeph::work_node>& node,
                   zeph::search_graph_walker& walker, gptr<zeph::search_graph>& graph,
                   gptr<kelp::database>& db);

// Removes leaves whose stored objective lower bound ("obj lowbound" in
// "search info") exceeds params.best_value; never the walker's node.
void perform_purge(hcs_parameters& params, gptr<zeph::work_node>& node,
                   zeph::search_graph_walker& walker, gptr<zeph::search_graph>& graph,
                   gptr<kelp::database>& db);

}  // namespace zeph_hcs

// Notes the end of a problem file: -1 after the file failed.
void write_output(int status);
