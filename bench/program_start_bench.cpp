// The processor time of a whole run of each program on a small model,
// start-up and exit included: on examples/convex_quadratic.gms the search
// takes well under a millisecond, so the run costs what loading the
// program, its set-up and its heap cost. Each iteration is one run as a
// child process, as a user starts it; the manual time is its processor time
// (user plus system) and
// "median_s" the median over the iterations (a shared machine's outliers
// move the mean). The runs work in a scratch folder, where zephos writes its
// NAME.res. ZEPH_QUISTOR and ZEPH_ZEPHOS name other binaries to measure (an
// older build, say).

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/program_run.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int runs = 31;

std::string env_or(char const* name, std::string const& fallback) {
  char const* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

void whole_run(benchmark::State& state, std::string const& binary) {
  fs::path const scratch = zeph::bench::scratch_path("zeph_start_bench");
  fs::create_directories(scratch);
  fs::path const model = scratch / "convex_quadratic.gms";
  fs::copy_file(fs::path(ZEPH_SOURCE_DIR) / "examples" / "convex_quadratic.gms", model,
                fs::copy_options::overwrite_existing);
  fs::path const home = fs::current_path();
  fs::current_path(scratch);
  std::vector<double> times;
  for (auto _ : state) {
    zeph::bench::program_run const run = zeph::bench::run_program(binary, {model.string()});
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
      state.SkipWithError((binary + " failed: " + run.err).c_str());
      break;
    }
    times.push_back(run.cpu_seconds);
    state.SetIterationTime(run.cpu_seconds);
  }
  fs::current_path(home);
  fs::remove_all(scratch);
  if (times.empty()) return;
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  state.counters["median_s"] = times[times.size() / 2];
}

}  // namespace

BENCHMARK_CAPTURE(whole_run, quistor, env_or("ZEPH_QUISTOR", ZEPH_BINARY_DIR "/quistor/quistor"))
    ->UseManualTime()
    ->Iterations(runs)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_run, zephos, env_or("ZEPH_ZEPHOS", ZEPH_BINARY_DIR "/zephos/zephos"))
    ->UseManualTime()
    ->Iterations(runs)
    ->Unit(benchmark::kMillisecond);
