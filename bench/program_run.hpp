#pragma once
// Runs a program as a child process, as a user runs it: each run is the
// first solve of its process, whatever the bench did before.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/scratch_path.hpp"

namespace zeph::bench {

struct program_run {
  int status = -1;  // as waitpid gives it
  double cpu_seconds = 0.0;
  double wall_seconds = 0.0;
  std::string out;  // the standard output
  std::string err;  // the error stream
};

// Runs binary with args. Both streams go to temporary files, so that a
// long output never blocks the child.
inline program_run run_program(std::string const& binary, std::vector<std::string> args) {
  std::string const stem = scratch_path("zeph_bench_run");
  std::string const out_file = stem + ".out", err_file = stem + ".err";
  args.insert(args.begin(), binary);
  auto const start = std::chrono::steady_clock::now();
  pid_t const child = fork();
  if (child == 0) {
    if (std::freopen(out_file.c_str(), "w", stdout) == nullptr || std::freopen(err_file.c_str(), "w", stderr) == nullptr)
      _exit(126);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  program_run r;
  rusage usage{};
  if (child > 0) wait4(child, &r.status, 0, &usage);
  r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  auto slurp = [](std::string const& file) {
    std::ifstream in(file);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(file.c_str());
    return text;
  };
  r.out = slurp(out_file);
  r.err = slurp(err_file);
  return r;
}

}  // namespace zeph::bench
