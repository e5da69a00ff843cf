#include "tests/support/run_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zeph_test {

namespace {

// A temporary file that goes with this object.
class temp_file {
 public:
  temp_file() {
    char name[] = "/tmp/zeph_run_XXXXXX";
    int const fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("run_process: no temporary file");
    close(fd);
    path = name;
  }
  ~temp_file() { std::remove(path.c_str()); }
  temp_file(temp_file const&) = delete;
  temp_file& operator=(temp_file const&) = delete;

  std::string contents() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string path;
};

// Runs program and, when sig is not 0, sends it sig once ready() says so
// (asked every 10 ms while the process runs; never after it ended, since
// its number might be another process's by then).
process_result run_until(std::string const& program, std::vector<std::string> const& args, int sig,
                         std::function<bool(temp_file const& out, temp_file const& err)> const& ready) {
  temp_file out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.path.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.path.c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int const spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("run_process: cannot start " + program);
  int wstatus = 0;
  if (sig != 0) {
    bool ended = false;
    while (!ended && !ready(out, err)) {
      ended = waitpid(pid, &wstatus, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(pid, sig);
      waitpid(pid, &wstatus, 0);
    }
  } else {
    waitpid(pid, &wstatus, 0);
  }
  process_result r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = out.contents();
  r.err = err.contents();
  return r;
}

}  // namespace

process_result run_process(std::string const& program, std::vector<std::string> const& args) {
  return run_until(program, args, 0, nullptr);
}

process_result run_process_signalled(std::string const& program, std::vector<std::string> const& args, int sig,
                                     double delay_seconds) {
  auto const until = std::chrono::steady_clock::now() + std::chrono::duration<double>(delay_seconds);
  return run_until(program, args, sig,
                   [until](temp_file const&, temp_file const&) { return std::chrono::steady_clock::now() >= until; });
}

process_result run_process_signalled_on(std::string const& program, std::vector<std::string> const& args, int sig,
                                        std::string const& sign) {
  return run_until(program, args, sig, [&sign](temp_file const& out, temp_file const& err) {
    return out.contents().find(sign) != std::string::npos || err.contents().find(sign) != std::string::npos;
  });
}

}  // namespace zeph_test
