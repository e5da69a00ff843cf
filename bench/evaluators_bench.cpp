// Interval value and backward interval gradient of real models against a
// plain double evaluation of the same graph (the reference for the ratios).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/gams_reader.hpp"

namespace {

using namespace zeph;

struct loaded {
  std::unique_ptr<model> m;
  std::vector<model::walker> roots;
  std::vector<double> x;
  std::vector<interval> box, ranges;
  partials_store partials;

  explicit loaded(std::string const& name) {
    const std::string dir = std::string(ZEPH_SHARED_DIR) + "/problems/globallib/";
    m = gams::read_model(dir + name + ".gms");
    gams::read_known_optimum(*m, dir + name + ".inc");
    x = m->known_optima().at(0);
    for (double v : x) box.emplace_back(v - 1e-3 * (1 + std::abs(v)), v + 1e-3 * (1 + std::abs(v)));
    roots = m->constraints();
    if (m->objective_factor() != 0) roots.push_back(m->objective());
    ranges.assign(m->number_of_nodes(), interval(-INFINITY, INFINITY));
    partials.resize(m->number_of_nodes());
    recursive_short_cut_walk(m->entry(), prep_id_eval(partials));
  }
};

loaded& model_named(std::string const& name) {
  static std::map<std::string, std::unique_ptr<loaded>> cache;
  auto& slot = cache[name];
  if (!slot) slot = std::make_unique<loaded>(name);
  return *slot;
}

void interval_value(benchmark::State& state, std::string const& name) {
  loaded& l = model_named(name);
  for (auto _ : state)
    for (auto const& r : l.roots)
      benchmark::DoNotOptimize(recursive_short_cut_walk(r, interval_eval(l.box, nullptr, *l.m, nullptr)));
}

void interval_gradient(benchmark::State& state, std::string const& name) {
  loaded& l = model_named(name);
  std::vector<interval> g(l.x.size());
  for (auto _ : state)
    for (auto const& r : l.roots) {
      recursive_short_cut_walk(r, func_id_eval(l.box, l.ranges, nullptr, l.partials, *l.m, nullptr));
      std::fill(g.begin(), g.end(), interval(0.0));
      recursive_short_cut_walk(r, ider_eval(l.partials, g, l.box, *l.m));
      benchmark::DoNotOptimize(g.data());
    }
}

void double_value_and_gradient(benchmark::State& state, std::string const& name) {
  loaded& l = model_named(name);
  double_evaluator d(*l.m, l.roots);
  std::vector<double> g(l.x.size());
  for (auto _ : state) {
    d.evaluate(l.x);
    for (std::size_t r = 0; r < l.roots.size(); ++r) {
      std::fill(g.begin(), g.end(), 0.0);
      d.add_gradient(r, 1.0, g);
    }
    benchmark::DoNotOptimize(g.data());
  }
}

void double_value(benchmark::State& state, std::string const& name) {
  loaded& l = model_named(name);
  double_evaluator d(*l.m, l.roots);
  for (auto _ : state) benchmark::DoNotOptimize(d.evaluate(l.x));
}

#define ZEPH_EVAL_BENCH(name)                                            \
  BENCHMARK_CAPTURE(double_value, name, #name);                          \
  BENCHMARK_CAPTURE(interval_value, name, #name);                        \
  BENCHMARK_CAPTURE(double_value_and_gradient, name, #name);             \
  BENCHMARK_CAPTURE(interval_gradient, name, #name)

ZEPH_EVAL_BENCH(ex8_1_7);
ZEPH_EVAL_BENCH(ex14_2_7);
ZEPH_EVAL_BENCH(dispatch);

}  // namespace
