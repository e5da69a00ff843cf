#pragma once
// Solving each problem file named on the command line.

#include <string>

#include "quistor/strategy_parameters.hpp"
#include "platform/strategy/file_runs.hpp"
#include "platform/strategy/problem_files.hpp"


// Loads and solves one problem file. An environment exception or an
// allocation failure ends the file with a message on the standard error
// stream (failed); other exceptions pass.
file_outcome solve_problem_file(strategy_parameters& params, std::string const& path);

// The program: parse, solve each file, print the processor time. Answers the
// exit status.
int quistor_main(int argc, char** argv);
