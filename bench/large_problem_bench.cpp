// The whole program on a large sparse problem: wall time of a run with a
// budget of -t 2 (it should end within a second of it) and the largest
// resident memory, for growing numbers of variables with a diagonal Hessian
// (the memory should grow with the non-zeros, not with their square).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/scratch_path.hpp"
#include "tests/quistor/quistor_runs.hpp"

namespace {

std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";

// Runs quistor with -t 2 on path, its output thrown away; answers the
// child's resident memory peak in bytes.
long run_with_budget(std::string const& path) {
  pid_t const child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(quistor.c_str(), quistor.c_str(), "-t", "2", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss * 1024L;
}

void separable_with_budget(benchmark::State& state) {
  int const n = static_cast<int>(state.range(0));
  std::string const path = zeph::bench::scratch_path("zeph_bench_separable_" + std::to_string(n), ".gms");
  std::ofstream(path) << zeph_test::separable_problem(n);
  long memory = 0;
  for (auto _ : state) {
    auto const start = std::chrono::steady_clock::now();
    memory = run_with_budget(path);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::remove(path.c_str());
  state.counters["max_rss_MB"] = static_cast<double>(memory) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(separable_with_budget)->Arg(2500)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
