// The evaluations a box runs, per node of the graph below the roots, on the
// generated models of the scaling benchmarks, against a hand-written C++
// evaluation of the same rows: one double evaluation (the floor the box
// benchmarks divide by), values only and with the local partials, the
// interval value of every root, and the interval gradients of every root
// (backward: the forward walk storing partials, then the adjoint sweep;
// forward: values with gradients). The counter "per_node" is seconds per
// node; "hand_ratio" (double_vs_hand) is the double evaluation's time over
// the hand-written one's, both timed alternately in the same iterations so
// that a busy machine slows both alike.
//
// For instructions in place of time, run it under valgrind --tool=callgrind;
// callgrind_annotate --inclusive=yes --tree=calling then gives the
// instructions of double_evaluator::evaluate and of hand_written_rows with
// the number of their calls.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "bench/generated_models.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/graph_order.hpp"

namespace {

using namespace zeph;
using zeph::bench::model_text;

// The model's rows e0..e3 at x (x[0] is objvar, x[i] is xi), written out as
// their text says, left to right.
[[gnu::noinline]] void hand_written_rows(int n, std::vector<double> const& x, double* rows) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) {
    double const v = x[static_cast<std::size_t>(i)];
    if (i % 2) {
      double const u = v - (i % 11) / 10.0;
      s += u * u + std::exp(0.1 * v) * v;
    } else {
      s += v * v + std::sin(v);
    }
  }
  rows[0] = x[0] - s;
  double e1 = 0.0, e2 = 0.0, e3 = 0.0;
  for (int i = 1; i <= n; ++i) {
    double const v = x[static_cast<std::size_t>(i)];
    e1 += v;
    e2 += (1 + i % 3) * (v * v);
  }
  for (int i = 1; i < n; ++i) e3 += x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i) + 1];
  rows[1] = e1;
  rows[2] = e2;
  rows[3] = e3;
}

// A generated model with a point and a box inside its bounds, and the
// stores the interval gradients need.
struct generated {
  int n;
  std::unique_ptr<model> m;
  std::vector<model::walker> roots;
  std::vector<double> x;
  std::vector<interval> box, ranges;
  partials_store partials;
  unsigned nodes = 0;  // below the roots: the nodes one evaluation computes

  explicit generated(int size) : n(size), m(gams::read_model_text(model_text(size), "generated.gms")) {
    roots = m->constraints();
    roots.push_back(m->objective());
    nodes = static_cast<unsigned>(order_below(*m, roots).size());
    // Spread over [-2, 2] (objvar near 0), so that no term sits at a
    // special point such as 0.
    for (unsigned j = 0; j < m->number_of_variables(); ++j) {
      double const t = std::fmod(0.618033988749895 * (j + 1), 1.0);
      x.push_back(-1.9 + 3.8 * t);
      box.emplace_back(x.back() - 0.05, x.back() + 0.05);
    }
    ranges.assign(m->number_of_nodes(), interval(-INFINITY, INFINITY));
    partials.resize(m->number_of_nodes());
    recursive_short_cut_walk(m->entry(), prep_id_eval(partials));
  }
};

generated& model_of(benchmark::State const& state) {
  static std::map<int, std::unique_ptr<generated>> models;
  auto& slot = models[static_cast<int>(state.range(0))];
  if (!slot) slot = std::make_unique<generated>(static_cast<int>(state.range(0)));
  return *slot;
}

void per_node(benchmark::State& state, unsigned nodes) {
  state.counters["nodes"] = nodes;
  state.counters["per_node"] =
      benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void hand_written(benchmark::State& state) {
  generated& g = model_of(state);
  double rows[4];
  for (auto _ : state) {
    hand_written_rows(g.n, g.x, rows);
    benchmark::DoNotOptimize(rows);
  }
  per_node(state, g.nodes);
}

void double_value(benchmark::State& state) {
  generated& g = model_of(state);
  double_evaluator d(*g.m, g.roots);
  for (auto _ : state) benchmark::DoNotOptimize(d.evaluate(g.x, false));
  per_node(state, g.nodes);
}

void double_value_with_partials(benchmark::State& state) {
  generated& g = model_of(state);
  double_evaluator d(*g.m, g.roots);
  for (auto _ : state) benchmark::DoNotOptimize(d.evaluate(g.x, true));
  per_node(state, g.nodes);
}

// The double evaluation (with partials, as the box benchmarks time it) and
// the hand-written rows, alternately, in blocks long enough for the clock.
void double_vs_hand(benchmark::State& state) {
  generated& g = model_of(state);
  double_evaluator d(*g.m, g.roots);
  double rows[4];
  using clock = std::chrono::steady_clock;
  std::chrono::duration<double> evaluator{}, hand{};
  constexpr int block = 10;
  for (auto _ : state) {
    auto const t0 = clock::now();
    for (int i = 0; i < block; ++i) benchmark::DoNotOptimize(d.evaluate(g.x));
    auto const t1 = clock::now();
    for (int i = 0; i < block; ++i) {
      hand_written_rows(g.n, g.x, rows);
      benchmark::DoNotOptimize(rows);
    }
    evaluator += t1 - t0;
    hand += clock::now() - t1;
  }
  state.counters["hand_ratio"] = evaluator.count() / hand.count();
}

void interval_value(benchmark::State& state) {
  generated& g = model_of(state);
  for (auto _ : state)
    benchmark::DoNotOptimize(walk_each_root(g.roots, interval_eval(g.box, nullptr, *g.m, nullptr)));
  per_node(state, g.nodes);
}

void backward_gradient(benchmark::State& state) {
  generated& g = model_of(state);
  std::vector<interval> gradient(g.x.size());
  for (auto _ : state)
    for (auto const& r : g.roots) {
      recursive_short_cut_walk(r, func_id_eval(g.box, g.ranges, nullptr, g.partials, *g.m, nullptr));
      std::fill(gradient.begin(), gradient.end(), interval(0.0));
      recursive_short_cut_walk(r, ider_eval(g.partials, gradient, g.box, *g.m));
      benchmark::DoNotOptimize(gradient.data());
    }
  per_node(state, g.nodes);
}

void forward_gradient(benchmark::State& state) {
  generated& g = model_of(state);
  for (auto _ : state)
    for (auto const& r : g.roots)
      benchmark::DoNotOptimize(recursive_short_cut_walk(r, iderf_eval(g.box, g.ranges, *g.m, nullptr)));
  per_node(state, g.nodes);
}

}  // namespace

BENCHMARK(hand_written)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK(double_value)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK(double_value_with_partials)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK(double_vs_hand)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK(interval_value)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK(backward_gradient)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK(forward_gradient)->RangeMultiplier(10)->Range(100, 10000);
