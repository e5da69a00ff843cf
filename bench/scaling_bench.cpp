// Cost per node of loading, the pre-phase and one box over a family of
// generated models: an objective summing n nonlinear terms and three
// constraints coupling all variables. The counter "per_node" (seconds per
// node of the loaded graph) should stay flat as n grows.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/interval_propagation.hpp"
#include "platform/services/kj_generation.hpp"
#include "bench/generated_models.hpp"

namespace {

using namespace zeph;
using zeph::bench::model_text;

std::vector<interval> initial_box(model const& m) {
  std::vector<interval> box;
  for (unsigned i = 0; i < m.number_of_variables(); ++i) box.push_back(m.var(i)->bounds);
  return box;
}

std::vector<interval> node_bounds(model const& m) {
  std::vector<interval> ranges;
  extend_ranges(m, ranges);
  return ranges;
}

// A model after the pre-phase, with the stores one box needs.
struct prepared_model {
  std::unique_ptr<model> m;
  std::vector<model::walker> roots;
  std::vector<interval> box, ranges;
  partials_store partials;
  std::unique_ptr<interval_propagation> propagation;

  explicit prepared_model(int n) : m(gams::read_model_text(model_text(n), "generated.gms")) {
    kj_generation(*m);
    roots = m->constraints();
    roots.push_back(m->objective());
    box = initial_box(*m);
    ranges = node_bounds(*m);
    partials.resize(m->number_of_nodes());
    recursive_short_cut_walk(m->entry(), prep_id_eval(partials));
    propagation = std::make_unique<interval_propagation>(*m);
  }
};

prepared_model& prepared(int n) {
  static std::map<int, std::unique_ptr<prepared_model>> models;
  auto& slot = models[n];
  if (!slot) slot = std::make_unique<prepared_model>(n);
  return *slot;
}

void per_node(benchmark::State& state, unsigned nodes) {
  state.counters["nodes"] = nodes;
  state.counters["per_node"] =
      benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void loading(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  unsigned nodes = 0;
  for (auto _ : state) {
    auto m = gams::read_model_text(model_text(n), "generated.gms");
    nodes = m->number_of_nodes();
    benchmark::DoNotOptimize(m.get());
  }
  per_node(state, nodes);
}

// Karush-John rows, then propagation over the first box.
void pre_phase(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  unsigned nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = gams::read_model_text(model_text(n), "generated.gms");
    state.ResumeTiming();
    kj_generation(*m);
    std::vector<interval> ranges = node_bounds(*m);
    benchmark::DoNotOptimize(interval_propagation(*m).run(ranges));
    nodes = m->number_of_nodes();
  }
  per_node(state, nodes);
}

// Enclosures of every root, the objective's backward gradient and one
// propagation over the box.
void one_box(benchmark::State& state) {
  prepared_model& p = prepared(static_cast<int>(state.range(0)));
  model const& m = *p.m;
  std::vector<interval> gradient(m.number_of_variables());
  for (auto _ : state) {
    for (auto const& r : p.roots)
      benchmark::DoNotOptimize(recursive_short_cut_walk(r, interval_eval(p.box, nullptr, m, nullptr)));
    recursive_short_cut_walk(m.objective(), func_id_eval(p.box, p.ranges, nullptr, p.partials, m, nullptr));
    std::fill(gradient.begin(), gradient.end(), interval(0.0));
    recursive_short_cut_walk(m.objective(), ider_eval(p.partials, gradient, p.box, m));
    std::vector<interval> ranges = p.ranges;
    benchmark::DoNotOptimize(p.propagation->run(ranges));
  }
  per_node(state, m.number_of_nodes());
}

}  // namespace

BENCHMARK(loading)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(pre_phase)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(one_box)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
