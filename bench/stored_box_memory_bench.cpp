// What a stored box costs the search graph, at 10^2, 10^4 and 10^5
// variables of the generated model family: the heap bytes the graph holds
// for each box waiting to be explored (a leaf: its box, bounds, flags, row of
// "search info" and indexes; a split releases its node), and the time freeing a node takes once its problem is closed, in
// a graph grown by splits. Each child differs from its parent in one
// variable, as after a split (/1), or in every variable (/0), as after a
// contraction that moved them all. Counters: bytes_per_box,
// bytes_per_variable (the first over n), free_ns_per_box (the time to close
// the problem over the graph's nodes). A stored box should grow with n, not
// with the model's nodes, and one that differs from its parent in a single
// variable should not grow with n; freeing it should not grow with the
// graph.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

#include "api/work_node.hpp"
#include "bench/generated_models.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/retired_problems.hpp"

namespace {

// Blocks in use, those the C library maps on their own (large ones) included.
std::size_t heap_in_use() {
  struct mallinfo2 const info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_StoredBox(benchmark::State& state) {
  int const n = static_cast<int>(state.range(0));
  auto const boxes = static_cast<std::size_t>(state.range(1));
  bool const one_variable = state.range(2) != 0;
  double bytes = 0.0, free_ns = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto& s = zeph_hcs::problem_session::open(zeph::gams::read_model_text(zeph::bench::model_text(n), "gen.gms"),
                                              "gen.gms");
    zeph::search_graph& g = *s.graph;
    std::size_t const before = heap_in_use();
    state.ResumeTiming();
    zeph::model const& m = g.problem_model();
    // Each split turns the oldest leaf into the parent of two, which take
    // the lower and the upper part of its ranges.
    for (unsigned split = 0; g.size() < boxes; ++split) {
      zeph::search_graph_walker const w = g.leaves().front();
      g.extract(*s.node, w);
      std::vector<zeph::interval> const parent = s.node->ranges;
      unsigned const first = one_variable ? split % m.number_of_variables() : 0;
      unsigned const end = one_variable ? first + 1 : m.number_of_variables();
      for (bool const lower : {true, false}) {
        for (unsigned j = first; j < end; ++j) {
          unsigned const k = m.var(j)->node_num;
          if (!std::isfinite(parent[k].inf()) || !std::isfinite(parent[k].sup())) continue;
          double const mid = parent[k].inf() + 0.5 * (parent[k].sup() - parent[k].inf());
          s.node->ranges[k] = lower ? zeph::interval(parent[k].inf(), mid) : zeph::interval(mid, parent[k].sup());
        }
        g.add_child(w, *s.node);
      }
      g.release_split(w);
    }
    state.PauseTiming();
    bytes = static_cast<double>(heap_in_use() - before) / static_cast<double>(g.leaves().size());
    std::size_t const stored = g.size();
    auto const start = std::chrono::steady_clock::now();
    zeph_hcs::problem_session::close(s.database.get());
    zeph_hcs::free_all_retired();
    free_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(stored);
    state.ResumeTiming();
  }
  state.counters["bytes_per_box"] = bytes;
  state.counters["bytes_per_variable"] = bytes / n;
  state.counters["free_ns_per_box"] = free_ns;
}

BENCHMARK(BM_StoredBox)
    ->Args({100, 20000, 1})
    ->Args({10000, 2000, 1})
    ->Args({100000, 200, 1})
    ->Args({100, 20000, 0})
    ->Args({10000, 2000, 0})
    ->Args({100000, 200, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
