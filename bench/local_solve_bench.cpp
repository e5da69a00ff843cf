// What running each local optimization in a forked copy of the process
// costs: the bare round trip of a copy that answers at once, as the
// program's heap grows (a fork copies the page tables), and whole local
// solves on the small example models, against which the round trip is
// weighed. Whole local solves on the generated families of 100 and 1,000
// variables show what the linear solver of their Newton systems costs
// (those of 1,000 run in a copy of the process, as the programs run them).
// Needs the library problems of ../shared/problems/globallib.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/generated_models.hpp"
#include "platform/services/bounded_child.hpp"
#include "platform/services/ipopt_engine.hpp"
#include "platform/services/gams_reader.hpp"

namespace {

void BM_ForkedCopyRoundTrip(benchmark::State& state) {
  // A heap of the given MB, every page touched, as a search's graph is.
  std::vector<char> heap(static_cast<std::size_t>(state.range(0)) << 20);
  std::memset(heap.data(), 1, heap.size());
  benchmark::DoNotOptimize(heap.data());
  for (auto _ : state) {
    auto const reply = zeph::run_in_child([] { return std::vector<double>{1.0}; }, std::nullopt, [] { return false; });
    if (!reply.values) state.SkipWithError("the copy gave no answer");
  }
}
BENCHMARK(BM_ForkedCopyRoundTrip)->Arg(0)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

// Solves m from its start point (0 where it has none) over its bounds, once
// an iteration.
void solve_repeatedly(benchmark::State& state, zeph::model& m) {
  zeph::work_node node;
  node.model_handle = std::make_unique<ptr<zeph::model>>(m);
  for (unsigned k = 0; k < m.number_of_nodes(); ++k) node.ranges.push_back(m.node(k).bounds);
  ptr<zeph::work_node> handle(node);
  zeph_im::ipopt_engine engine(handle);
  std::vector<double> start = m.start_point();
  start.resize(m.number_of_variables(), 0.0);
  zeph::control_data request;
  request.service("solve");
  request.set("x_start", zeph::basic_alltype(start));
  request.set("maxtimereal", zeph::basic_alltype(10.0));
  for (auto _ : state) benchmark::DoNotOptimize(engine.infer(request));
}

void BM_LocalSolve(benchmark::State& state, char const* name) {
  std::unique_ptr<zeph::model> m =
      zeph::gams::read_model(std::string(ZEPH_SHARED_DIR) + "/problems/globallib/" + name + ".gms");
  solve_repeatedly(state, *m);
}
BENCHMARK_CAPTURE(BM_LocalSolve, rbrock, "rbrock")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LocalSolve, ex2_1_2, "ex2_1_2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LocalSolve, ex7_3_1, "ex7_3_1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LocalSolve, ex8_5_3, "ex8_5_3")->Unit(benchmark::kMicrosecond);

void BM_GeneratedLocalSolve(benchmark::State& state) {
  int const n = static_cast<int>(state.range(0));
  std::unique_ptr<zeph::model> m = zeph::gams::read_model_text(zeph::bench::generated_model(n), "generated");
  solve_repeatedly(state, *m);
}
BENCHMARK(BM_GeneratedLocalSolve)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ChainLocalSolve(benchmark::State& state) {
  long const n = state.range(0);
  std::unique_ptr<zeph::model> m = zeph::gams::read_model_text(zeph::bench::chain_model(n), "chain");
  solve_repeatedly(state, *m);
}
BENCHMARK(BM_ChainLocalSolve)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
