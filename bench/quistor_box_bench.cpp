// The cost of one quistor box as a multiple of one double evaluation of the
// same model, measured in the same run: on the shared library models and on
// generated models of 10^2 to 10^4 variables (a separable quadratic and a
// chain of coupled pairs with a constraint per pair).
//
// The program runs as a child process twice per model: once with the main
// loop off (loading, pre-phase and report) and once with a budget of a few
// seconds. The difference of their processor times, divided by the boxes the
// search processed (two per pass after the first), is the cost of a box.
// A model whose search takes less than half a second of processor time
// (it completes within a few boxes, or within a fraction of a second) gives
// no ratio; its row is labelled instead. The difference of the two runs'
// times is then mostly the first pass's local optimization and the timers'
// noise shared out over the boxes (such runs gave ratios from negative to
// tens of thousands, and repeated runs of one model differed threefold),
// which would make the median over the models say nothing about a box.
// ZEPH_QUISTOR names another binary to measure (an older build, say), and
// ZEPH_QUISTOR_ARGS replaces the extra options (by default the search is
// made exhaustive, so that no gap stop shortens it).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/scratch_path.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/quistor/quistor_runs.hpp"

namespace {

using namespace zeph;

std::string env_or(char const* name, std::string const& fallback) {
  char const* v = std::getenv(name);
  return v != nullptr ? v : fallback;
}

std::string const quistor = env_or("ZEPH_QUISTOR", ZEPH_BINARY_DIR "/quistor/quistor");

std::vector<std::string> extra_args() {
  std::istringstream in(env_or("ZEPH_QUISTOR_ARGS", "-rel_gap 0 -abs_gap 0"));
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

struct child_run {
  double cpu_seconds = 0.0;
  double wall_seconds = 0.0;
  std::string out;
};

// Runs quistor with args on path; its standard output is kept, its error
// stream thrown away.
child_run run_quistor(std::vector<std::string> args, std::string const& path) {
  std::string const out_file = zeph::bench::scratch_path("zeph_box_bench", ".out");
  args.insert(args.begin(), quistor);
  for (std::string const& a : extra_args()) args.push_back(a);
  args.push_back(path);
  auto const start = std::chrono::steady_clock::now();
  pid_t const child = fork();
  if (child == 0) {
    std::freopen(out_file.c_str(), "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(quistor.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  child_run r;
  r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  std::ifstream in(out_file);
  r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(out_file.c_str());
  return r;
}

// The passes of the main loop from the statistics line ("it=N, ...").
long passes(std::string const& out) {
  std::size_t const at = out.find("statistics: it=");
  return at == std::string::npos ? 0 : std::atol(out.c_str() + at + 15);
}

// Seconds per double evaluation of every constraint and the objective at
// the middle of the box (or the nearest finite point to it).
double double_evaluation_seconds(std::string const& path) {
  std::unique_ptr<model> m = gams::read_model(path);
  std::vector<model::walker> roots = m->constraints();
  if (m->objective_factor() != 0) roots.push_back(m->objective());
  std::vector<double> x;
  for (unsigned j = 0; j < m->number_of_variables(); ++j) {
    interval const b = m->var(j)->bounds;
    double const lo = std::isfinite(b.inf()) ? b.inf() : std::fmin(0.0, b.sup());
    double const hi = std::isfinite(b.sup()) ? b.sup() : std::fmax(0.0, lo);
    x.push_back(lo + 0.5 * (hi - lo));
  }
  double_evaluator d(*m, roots);
  // Enough evaluations for a tenth of a second of this thread's processor time.
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  double const start = now();
  long reps = 0;
  do {
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(d.evaluate(x));
    reps += 100;
  } while (now() - start < 0.1);
  return (now() - start) / static_cast<double>(reps);
}

// A search shorter than this many seconds of processor time gives no ratio
// (see the header comment).
constexpr double shortest_search_for_a_ratio = 0.5;

void one_box(benchmark::State& state, std::string const& path) {
  double per_box = 0.0, boxes = 0.0, per_eval = 0.0;
  for (auto _ : state) {
    child_run const base = run_quistor({"-mainloop"}, path);
    // The budget counts from the file's start: loading a large model must
    // leave the search a few seconds, on a busy machine too.
    int const budget = 3 + static_cast<int>(std::ceil(2.0 * base.wall_seconds));
    child_run const full = run_quistor({"-t", std::to_string(budget)}, path);
    long const it = passes(full.out);
    boxes = it > 0 ? 2.0 * static_cast<double>(it) - 1.0 : 0.0;
    per_box = boxes > 0 ? (full.cpu_seconds - base.cpu_seconds) / boxes : 0.0;
    per_eval = double_evaluation_seconds(path);
    state.SetIterationTime(per_box);
  }
  state.counters["boxes"] = boxes;
  state.counters["box_us"] = per_box * 1e6;
  state.counters["eval_us"] = per_eval * 1e6;
  if (boxes * per_box < shortest_search_for_a_ratio)
    state.SetLabel("search too short for a ratio");
  else
    state.counters["evals_per_box"] = per_eval > 0 ? per_box / per_eval : 0.0;
}

// A chain: min sum (x_i - x_{i+1})^2 + 0.1 x_i with x_i x_{i+1} <= 0.5.
std::string chain_problem(int n) {
  std::ostringstream text;
  text << "Variables ";
  for (int i = 0; i < n; ++i) text << 'x' << i << ',';
  text << "objvar;\nEquations e0";
  for (int i = 0; i + 1 < n; ++i) text << ",c" << i;
  text << ";\ne0.. - (0";
  for (int i = 0; i + 1 < n; ++i) text << " + sqr(x" << i << " - x" << i + 1 << ") + 0.1*x" << i;
  text << ") + objvar =E= 0;\n";
  for (int i = 0; i + 1 < n; ++i) text << 'c' << i << ".. x" << i << "*x" << i + 1 << " =L= 0.5;\n";
  for (int i = 0; i < n; ++i) text << 'x' << i << ".lo = -1; x" << i << ".up = 1;\n";
  text << "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  return text.str();
}

void generated_model(benchmark::State& state, std::string const& kind) {
  int const n = static_cast<int>(state.range(0));
  std::string const path = zeph::bench::scratch_path("zeph_box_bench_" + kind + "_" + std::to_string(n), ".gms");
  std::ofstream(path) << (kind == "chain" ? chain_problem(n) : zeph_test::separable_problem(n));
  one_box(state, path);
  std::remove(path.c_str());
}

// Every model of the shared library, in name order.
bool const library_registered = [] {
  std::vector<std::filesystem::path> files;
  std::filesystem::path const dir = std::string(ZEPH_SHARED_DIR) + "/problems/globallib";
  if (std::filesystem::is_directory(dir))
    for (auto const& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".gms") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (std::filesystem::path const& f : files)
    benchmark::RegisterBenchmark(("library_model/" + f.stem().string()).c_str(), one_box, f.string())
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

BENCHMARK_CAPTURE(generated_model, quadratic, std::string("quadratic"))
    ->RangeMultiplier(10)->Range(100, 10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(generated_model, chain, std::string("chain"))
    ->RangeMultiplier(10)->Range(100, 10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
