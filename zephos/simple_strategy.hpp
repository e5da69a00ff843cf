#pragma once
// The zephos program: command line, per-file driver and the three phases of
// its search.

#include <ostream>
#include <string>
#include <vector>

#include "api/handles.hpp"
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
// After the search: best bound, purge, point search and the reports. 0.
int strategy_post(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                  std::string const& report_name);

// Solves one problem file; an environment exception ends the file with a
// line on the error stream.
void solve_problem_file(strategy_parameters& params, std::string const& path);
// The program; answers the exit status.
int zephos_main(int argc, char** argv);
