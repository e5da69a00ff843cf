/*
 * Starts a program with its standard output and error sent to two temporary files, and follows it
 * by polling. Since the files can be read at any time, a test can wait until a text appears, send
 * a signal and then collect the result. ended_ records that the process has been reaped: after
 * that its number may belong to another process, so running, signal and finish consult it before
 * they use the number. The files are removed with the child_process.
 */
#include "tests/support/run_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zeph_test {

// A temporary file that goes with this object.
class child_process::output_file {
 public:
  output_file() {
    // mkstemp writes the chosen name over the X characters, so this must be a writable array.
    char name[] = "/tmp/zeph_run_XXXXXX";
    int const fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("run_process: no temporary file");
    // Only the name is kept, because the program opens the file by path.
    close(fd);
    path = name;
  }
  ~output_file() { std::remove(path.c_str()); }
  output_file(output_file const&) = delete;
  output_file& operator=(output_file const&) = delete;

  std::string contents() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string path;
};

namespace {

// The pause between two looks at a process: short against any event a test
// waits for, long enough to leave the processor to the program.
void pause_between_polls() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// A file that cannot be opened, as when the process is gone, gives an empty string.
std::string proc_file(pid_t pid, char const* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

child_process::child_process(std::string const& program, std::vector<std::string> const& args)
    : out_(std::make_unique<output_file>()), err_(std::make_unique<output_file>()) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file already exists, so there is no O_CREAT and the mode 0 has no effect.
  posix_spawn_file_actions_addopen(&actions, 1, out_->path.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_->path.c_str(), O_WRONLY | O_TRUNC, 0);
  // argv[0] is the program itself, and the list must end with a null pointer. The pointers refer
  // to the caller's strings, which outlive the spawn call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int const spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself. On this throw the destructor does not run, but
  // the two file members are still destroyed and remove their files.
  if (spawned != 0) throw std::runtime_error("run_process: cannot start " + program);
}

child_process::~child_process() {
  if (running()) {
    kill(pid_, SIGKILL);
    // Reaps the killed process, which would otherwise stay a zombie.
    finish();
  }
}

bool child_process::running() {
  // With WNOHANG, waitpid gives 0 while the process runs and its number once it has ended. That
  // second answer comes only once, so ended_ keeps it.
  if (!ended_) ended_ = waitpid(pid_, &wstatus_, WNOHANG) == pid_;
  return !ended_;
}

bool child_process::wait_until(std::function<bool()> const& ready) {
  while (running()) {
    if (ready()) return true;
    pause_between_polls();
  }
  return false;
}

void child_process::signal(int sig) {
  if (running()) kill(pid_, sig);
}

process_result child_process::finish() {
  if (!ended_) {
    // A signal arriving in the test itself can interrupt the wait, which is then started again.
    while (waitpid(pid_, &wstatus_, 0) != pid_ && errno == EINTR) {
    }
    ended_ = true;
  }
  process_result r;
  r.status = WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : -1;
  r.out = out_->contents();
  r.err = err_->contents();
  return r;
}

bool child_process::catches(int sig) const {
  std::string const status = proc_file(pid_, "status");
  std::size_t const at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  // The mask is hexadecimal with signal n at bit n - 1: for 4002 and signal 2, shifting by 1
  // leaves a set lowest bit, so the result is true.
  unsigned long long const mask = std::stoull(status.substr(at + 7), nullptr, 16);
  return (mask >> (sig - 1)) & 1;
}

double child_process::processor_seconds() const {
  // The fields after the name, which may hold spaces, in parentheses: the
  // 12th and 13th are the user and system time in clock ticks.
  std::string const stat = proc_file(pid_, "stat");
  // The last parenthesis is sought because the name may itself contain one.
  std::size_t const close = stat.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int k = 0; k < 11; ++k) fields >> field;
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  // At 100 ticks per second, 150 user and 50 system ticks give 2.0 seconds.
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool child_process::printed(std::string const& text) const {
  return out_->contents().find(text) != std::string::npos || err_->contents().find(text) != std::string::npos;
}

process_result run_process(std::string const& program, std::vector<std::string> const& args) {
  return child_process(program, args).finish();
}

process_result run_process_signalled_on(std::string const& program, std::vector<std::string> const& args, int sig,
                                        std::string const& sign) {
  child_process p(program, args);
  // If the program ends before sign is seen, no signal is sent and finish just reports the run.
  if (p.wait_until([&] { return p.printed(sign); })) p.signal(sig);
  return p.finish();
}

int open_fifo_for_writing(std::string const& path, std::function<bool()> const& still_waiting) {
  // Without a reader, a non-blocking open for writing fails with ENXIO.
  while (still_waiting()) {
    int const fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      // Non-blocking mode served only the open. With it cleared, writes to a full pipe wait for
      // the reader. The caller has to close the descriptor.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO) return -1;
    pause_between_polls();
  }
  return -1;
}

}  // namespace zeph_test
