#pragma once
// The zephos program: command line, per-file driver and the three phases of
// its search.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "api/handles.hpp"
#include "platform/strategy/file_runs.hpp"
#include "platform/services/search_graph.hpp"
#include "zephos/strategy_parameters.hpp"

namespace kelp {
class database;
}

// Fills params and files from the command line. 0: the line is refused
// (the usage text was printed); otherwise go on with files (none: the usage
// text was printed).
int processParams(int argc, char** argv, strategy_parameters& params, std::vector<std::string>& files);
void print_usage(std::ostream& out);

// Before the search: 1 when the problem needs no search, else 0.
int strategy_pre(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db);
// The search: -1 when the focus cannot be set, else 0.
int strategy_main(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<zeph::search_graph>& graph,
                  ptr<kelp::database>& db);
// Debugging printers for the search graph (standard output): the children
// of the walker's node with their bounds and deltas, and every leaf.
void print_children(strategy_parameters const& params, ptr<zeph::search_graph>& graph,
                    zeph::search_graph_walker& walker, ptr<zeph::work_node>& node);
void print_leaves(strategy_parameters const& params, ptr<zeph::search_graph>& graph);

// After the search: best bound, purge, point search and the reports. 0; -1
// when the report file could not be written.
int strategy_post(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                  std::string const& report_name);
// Writes a report file with write: 0; -1, with a line on the standard
// output, when the file could not be opened or written.
int write_report_file(std::string const& name, std::function<void(std::ostream&)> const& write);

// Solves one problem file, its report file named report_name; an
// environment exception or an allocation failure ends the file with a line
// on the error stream (failed), as does a report file that cannot be written.
file_outcome solve_problem_file(strategy_parameters& params, std::string const& path,
                                std::string const& report_name);
// The program; answers the exit status.
int zephos_main(int argc, char** argv);
