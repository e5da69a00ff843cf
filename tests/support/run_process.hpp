#pragma once
// Runs a program as a separate process and captures what it writes on each
// output stream apart.

#include <string>
#include <vector>

namespace zeph_test {

struct process_result {
  int status = -1;  // exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs program with args (argv[1] onwards) in the current directory.
process_result run_process(std::string const& program, std::vector<std::string> const& args);

// The same, and sends the process signal sig once delay_seconds have passed
// (when it has not ended before).
process_result run_process_signalled(std::string const& program, std::vector<std::string> const& args, int sig,
                                     double delay_seconds);

// The same, and sends the process signal sig once its standard output or
// error stream holds sign: the program has reached that point, however fast
// the machine is.
process_result run_process_signalled_on(std::string const& program, std::vector<std::string> const& args, int sig,
                                        std::string const& sign);

}  // namespace zeph_test
