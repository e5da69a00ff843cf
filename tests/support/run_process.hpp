#pragma once
// Runs a program as a separate process and captures what it writes on each
// output stream apart. A test that needs an event at a given moment of a run
// (a signal while a file is read, or while the search runs) starts a
// child_process, waits for the program to reach that point and only then
// acts: never after a delay, which a busy machine stretches.

#include <sys/types.h>

#include <functional>
#include <memory>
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

// A program running beside the test, its output streams going to files.
class child_process {
 public:
  child_process(std::string const& program, std::vector<std::string> const& args);
  ~child_process();  // a process still running is killed
  child_process(child_process const&) = delete;
  child_process& operator=(child_process const&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits until ready() holds, polling it; false when the process ended first.
  bool wait_until(std::function<bool()> const& ready);
  // Sends sig, unless the process has ended (its number might be another
  // process's by then).
  void signal(int sig);
  // Waits for the end and gives what the process wrote.
  process_result finish();

  // Whether the process has a handler of its own for sig, from /proc.
  bool catches(int sig) const;
  // The processor time the process has spent so far, from /proc: a measure
  // of how far it got that no load on the machine changes.
  double processor_seconds() const;
  // Whether the process has written text on either output stream so far.
  bool printed(std::string const& text) const;

 private:
  class output_file;
  pid_t pid_ = 0;
  bool ended_ = false;
  int wstatus_ = 0;
  std::unique_ptr<output_file> out_, err_;
};

// Runs program with args and sends it sig once its standard output or error
// stream holds sign: the program has reached that point, however fast the
// machine is.
process_result run_process_signalled_on(std::string const& program, std::vector<std::string> const& args, int sig,
                                        std::string const& sign);

// Opens the write end of the FIFO at path once a reader holds its other end
// (a program has begun to read it); -1 when still_waiting() turns false first.
int open_fifo_for_writing(std::string const& path, std::function<bool()> const& still_waiting);

}  // namespace zeph_test
