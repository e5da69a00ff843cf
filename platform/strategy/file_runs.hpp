#pragma once
// The run over the problem files that both programs share: how one file
// ends, when the run stops, and the exit status it answers.

#include <functional>
#include <string>
#include <vector>

// The exit statuses. 0: every file was read and solved to its end or to a
// limit (time or memory). 1: the command line was refused. 2: a file could
// not be read or solved, or its report file not written (the other files
// were solved). 3: an unexpected failure ended the run. After SIGINT or
// SIGTERM: 128 + the signal (130, 143), once the interrupted file's reports
// are written; no further file is started.
inline constexpr int status_solved = 0;
inline constexpr int status_usage = 1;
inline constexpr int status_file_failed = 2;
inline constexpr int status_internal = 3;

// How one file ended.
enum class file_outcome { solved, failed };

// Runs solve on one file. A file the environment refuses (an api_exception)
// or that runs out of memory (std::bad_alloc) ends with release, which frees
// what the file loaded, and a line on the error stream naming the file; no
// report is written for it, since a search cut short by a failed step has
// no sound state to report. Other exceptions pass.
file_outcome guarded_file(std::string const& path, std::function<file_outcome()> const& solve,
                          std::function<void()> const& release);

// Solves the files in order with solve_file and answers the exit status. An
// interrupt ends the run after the file it interrupted; an exception that
// leaves solve_file ends it with status_internal and a "FATAL" line.
int run_files(std::vector<std::string> const& files,
              std::function<file_outcome(std::string const&)> const& solve_file);
