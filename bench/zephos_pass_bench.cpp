// The cost of zephos's pre-phase and of one pass of its main loop, as a
// multiple of one double evaluation of the same model (objective and
// constraints at one point) measured in the same run: over the generated
// family of 10^2 to 10^5 variables and over the shared library models.
// Each case runs the program on the file twice, once without the main loop
// and once for a few passes; the difference of the processor times it
// prints, over the passes made, is the cost of a pass (the manual time).
// Counters: "eval_us" one double evaluation of values only, "evald_us" one
// with the local partials, "pre_s" load and pre-phase, "pass_ms" one pass,
// "pass_evals" and "pass_evalds" a pass in either evaluation. The first
// passes are where local optimization runs most (its schedule lets it run
// again at once while its runs improve the best point), so where a case
// can afford it a third run goes on to more passes and "later_pass_ms" /
// "later_pass_evals" give the cost of the passes after the first ones: the
// pass of a search under way, and "search_pass_ms" / "search_pass_evals"
// the mean pass of that whole search, first passes included (on ex8_1_7,
// whose points resist verification, the local optimizer's schedule shows
// there: --benchmark_filter=library/ex8_1_7). On the
// generated models up to 10^3 variables every run is timed five times, the
// evaluation before each, and the least times taken (the speed of a shared
// machine drifts by a third from one second to the next).
// The growth exponent over sizes is log(pass_ms ratio) / log(size ratio);
// the chain family's (generated_models.hpp) is printed at the end, from one
// size to the next and over the whole range, for the timed passes and the
// later ones. Its 10^5 case times 10 passes and no later ones: a pass whose
// LPs grew as n^2 took minutes there, and the time limit still ends it.
// ZEPH_ZEPHOS names another binary to measure (an older build, say). The
// program sets the C library's heap thresholds (freed memory kept at the
// top of the heap); this bench's main does the same, so that the
// evaluation is timed on the same heap.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/generated_models.hpp"
#include "bench/program_run.hpp"
#include "platform/core/model.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/strategy/heap_settings.hpp"

namespace {

namespace fs = std::filesystem;

// Passes timed per case; a search that ends sooner is divided by its own.
constexpr unsigned timed_passes = 10;
// Time limit of each solve, so that a pre-phase that cannot finish ends.
constexpr int solve_seconds = 300;

std::string read_file(fs::path const& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Seconds of one double evaluation of objective and constraints at the
// midpoint of the declared box (unbounded ranges at 0 when they allow it):
// values only, or values with the local partials the derivative sweeps use.
struct evaluation_cost {
  double values = 0.0;
  double with_partials = 0.0;
};

evaluation_cost evaluation_seconds(std::string const& text) {
  auto m = zeph::gams::read_model_text(text, "bench.gms");
  std::vector<zeph::model::walker> roots = m->constraints();
  if (m->objective_factor() != 0) roots.push_back(m->objective());
  zeph::double_evaluator eval(*m, roots);
  std::vector<double> x;
  for (unsigned j = 0; j < m->number_of_variables(); ++j) {
    zeph::interval const b = m->var(j)->bounds;
    x.push_back(b.contains(0.0) ? 0.0 : std::isfinite(b.mid()) ? b.mid() : b.inf() > 0 ? b.inf() : b.sup());
  }
  auto seconds = [&](bool with_partials) {
    unsigned repeats = 0;
    auto const start = std::chrono::steady_clock::now();
    std::chrono::duration<double> spent{};
    do {
      benchmark::DoNotOptimize(eval.evaluate(x, with_partials));
      ++repeats;
      spent = std::chrono::steady_clock::now() - start;
    } while (spent.count() < 0.05 || repeats < 10);
    return spent.count() / repeats;
  };
  return {seconds(false), seconds(true)};
}

struct solve_cost {
  double seconds = 0.0;
  unsigned passes = 0;
};

// The zephos binary measured: ZEPH_ZEPHOS names another (an older build,
// say).
std::string const zephos = [] {
  char const* named = std::getenv("ZEPH_ZEPHOS");
  return std::string(named != nullptr ? named : ZEPH_BINARY_DIR "/zephos/zephos");
}();

// Processor time of solving path with zephos's defaults, reports off, and
// a main loop of at most passes (none: no main loop), as the program prints
// it at the end of the file ("passes: N, processor time: T"). The program
// runs as a child process: a process that has solved a file solves the next
// one slower (twice as slow at 10^4 variables), and a run of the program
// solves its file first. A run that prints no such line costs nothing.
solve_cost solve(std::string const& path, unsigned passes) {
  std::vector<std::string> args{"-report", "-gamsrep", "-t", std::to_string(solve_seconds)};
  if (passes == 0) {
    args.push_back("-mainloop");
  } else {
    args.push_back("-passes");
    args.push_back(std::to_string(passes));
  }
  args.push_back(path);
  zeph::bench::program_run const run = zeph::bench::run_program(zephos, args);
  std::size_t const at = run.err.rfind("passes: ");
  if (at == std::string::npos) return {};
  solve_cost cost;
  if (std::sscanf(run.err.c_str() + at, "passes: %u, processor time: %lf", &cost.passes, &cost.seconds) != 2) return {};
  return cost;
}

// Passes of the third solve where a pass costs little (none: no third solve).
constexpr unsigned later_passes = 200;

// The least evaluation times seen: sampled again before every solve, since
// the speed of a shared machine drifts by a third from one second to the
// next and the least time is the one least slowed.
struct least_evaluation {
  std::string const& text;
  evaluation_cost least{};
  void sample() {
    evaluation_cost const e = evaluation_seconds(text);
    least.values = least.values == 0.0 ? e.values : std::min(least.values, e.values);
    least.with_partials = least.with_partials == 0.0 ? e.with_partials : std::min(least.with_partials, e.with_partials);
  }
};

// The least of repeats solves of path, the evaluation sampled before each.
solve_cost least_solve(std::string const& path, unsigned passes, unsigned repeats, least_evaluation& eval) {
  solve_cost least;
  for (unsigned r = 0; r < repeats; ++r) {
    eval.sample();
    solve_cost const c = solve(path, passes);
    if (r == 0 || c.seconds < least.seconds) least = c;
  }
  return least;
}

// The chain family's pass times by size, in milliseconds: the timed passes
// and the later ones (0: none).
struct pass_times {
  double first = 0.0;
  double later = 0.0;
};
std::map<long, pass_times> chain_times;

// repeats: how many times each solve is timed; each figure is computed
// from the least times.
void pass_cost(benchmark::State& state, std::string const& text, std::string const& name,
               unsigned passes = timed_passes, unsigned more_passes = later_passes, unsigned repeats = 1,
               pass_times* times = nullptr) {
  fs::path const path = zeph::bench::scratch_path("zephos_pass_bench_" + name, ".gms");
  std::ofstream(path) << text;
  least_evaluation sampled{text};
  for (auto _ : state) {
    solve_cost const pre = least_solve(path.string(), 0, repeats, sampled);
    solve_cost const search = least_solve(path.string(), passes, repeats, sampled);
    bool const later_run = more_passes > passes;
    solve_cost const longer = later_run ? least_solve(path.string(), more_passes, repeats, sampled) : search;
    evaluation_cost const& eval = sampled.least;
    double const pass = search.passes == 0 ? 0.0 : (search.seconds - pre.seconds) / search.passes;
    state.SetIterationTime(pass);
    state.counters["eval_us"] = eval.values * 1e6;
    state.counters["evald_us"] = eval.with_partials * 1e6;
    state.counters["pre_s"] = pre.seconds;
    state.counters["pass_ms"] = pass * 1e3;
    state.counters["pass_evals"] = pass / eval.values;
    state.counters["pass_evalds"] = pass / eval.with_partials;
    state.counters["passes"] = search.passes;
    if (times != nullptr) times->first = pass * 1e3;
    if (!later_run || longer.passes <= search.passes) continue;
    double const later = (longer.seconds - search.seconds) / (longer.passes - search.passes);
    if (times != nullptr) times->later = later * 1e3;
    state.counters["later_pass_ms"] = later * 1e3;
    state.counters["later_pass_evals"] = later / eval.values;
    double const whole = (longer.seconds - pre.seconds) / longer.passes;
    state.counters["search_pass_ms"] = whole * 1e3;
    state.counters["search_pass_evals"] = whole / eval.values;
  }
  fs::remove(path);
}

void generated(benchmark::State& state) {
  int const n = static_cast<int>(state.range(0));
  // At 10^5 variables a pass takes seconds: eight of them tell its cost
  // (two were lost in the pre-phase's own spread of a few seconds), and no
  // later passes are run. Below, the later passes are passes 11 to 200 at
  // every size: a shorter window at 10^4 held more of the local
  // optimizer's early runs and made the growth look steeper.
  unsigned const passes = n >= 100000 ? 8 : timed_passes;
  unsigned const later = n >= 100000 ? 0 : later_passes;
  unsigned const repeats = n >= 10000 ? 1 : 5;
  pass_cost(state, zeph::bench::model_text(n), "generated" + std::to_string(n), passes, later, repeats);
}

// Each library case is timed three times: its search figures are a few
// tenths of a second, within the spread of a shared machine.
constexpr unsigned library_repeats = 3;

void chain(benchmark::State& state) {
  long const n = static_cast<long>(state.range(0));
  unsigned const later = n >= 100000 ? 0 : later_passes;
  unsigned const repeats = n >= 10000 ? 1 : 3;
  pass_cost(state, zeph::bench::chain_model(n), "chain" + std::to_string(n), timed_passes, later, repeats,
            &chain_times[n]);
}

double exponent(long n0, double t0, long n1, double t1) {
  return std::log(t1 / t0) / std::log(static_cast<double>(n1) / static_cast<double>(n0));
}

// The chain family's growth exponents, from each size to the next and over
// the sizes timed, of the timed passes and of the later ones.
void print_chain_exponents() {
  if (chain_times.size() < 2) return;
  for (bool const later : {false, true}) {
    auto const time = [later](pass_times const& t) { return later ? t.later : t.first; };
    std::cout << "chain " << (later ? "later" : "first") << " pass-time exponent:";
    long n0 = 0, first_n = 0;
    double t0 = 0.0, first_t = 0.0, last_t = 0.0;
    long last_n = 0;
    for (auto const& [n, t] : chain_times) {
      if (!(time(t) > 0.0)) continue;
      if (n0 != 0) std::cout << "  " << n0 << "->" << n << " " << exponent(n0, t0, n, time(t));
      if (first_n == 0) first_n = n, first_t = time(t);
      n0 = n, t0 = time(t), last_n = n, last_t = time(t);
    }
    if (last_n != first_n) std::cout << "  overall " << first_n << "->" << last_n << " " << exponent(first_n, first_t, last_n, last_t);
    std::cout << std::endl;
  }
}

// One case per shared library model, read without its point file.
bool const library_registered = [] {
  fs::path const dir = fs::path(ZEPH_SHARED_DIR) / "problems" / "globallib";
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (auto const& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".gms") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (fs::path const& file : files) {
    std::string const name = file.stem().string();
    benchmark::RegisterBenchmark(("library/" + name).c_str(), [file, name](benchmark::State& state) {
      pass_cost(state, read_file(file), name, timed_passes, later_passes, library_repeats);
    })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK(generated)->RangeMultiplier(10)->Range(100, 100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(chain)->RangeMultiplier(10)->Range(100, 100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  set_heap_thresholds();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  print_chain_exponents();
  benchmark::Shutdown();
  return 0;
}
