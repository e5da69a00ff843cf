// Interval Hessian-vector products (one forward and one backward sweep per
// root) against the double Hessian-vector product of the same graph.

#include <benchmark/benchmark.h>

#include <string>

#include "api/evaluators/ihess_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "bench/globallib_models.hpp"
#include "platform/services/double_eval.hpp"

namespace {

using zeph::interval;
using zeph::bench::loaded_model;
using zeph::bench::model_named;

// The weights are all 1 and the direction is the first unit vector, so one call gives the first
// column of the summed Hessians of all roots. The interval benchmark loops over the roots itself;
// one iteration of either covers them all.
void double_hessian_vector(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  zeph::double_evaluator d(*l.m, l.roots);
  std::vector<double> weights(l.roots.size(), 1.0), dir(l.x.size(), 0.0), hv(l.x.size());
  dir[0] = 1.0;
  for (auto _ : state) {
    d.hessian_vector(l.x, weights, dir, hv);
    benchmark::DoNotOptimize(hv.data());
  }
}

void interval_hessian_vector(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  zeph_im::ihess_eval he(l.m.get(), &l.ranges, static_cast<int>(l.box.size()));
  // Slot 0 of each variable's row carries its box and slot 1 the direction, here the same unit
  // vector as in the double benchmark.
  for (std::size_t v = 0; v < l.box.size(); ++v) he.directions[v][0] = l.box[v];
  he.directions[0][1] = interval(1.0);
  for (auto _ : state)
    for (auto const& r : l.roots) {
      // Both walks work through the one object he, so a root's backward walk must follow its own
      // forward walk before the next root begins.
      benchmark::DoNotOptimize(zeph::recursive_short_cut_walk(r, he.forward_eval));
      zeph::recursive_short_cut_walk(r, he.backward_eval);
    }
}

// The name serves twice: as the label of the benchmark and, turned into a string, as the stem of
// the problem file that model_named loads.
#define ZEPH_HESSIAN_BENCH(name)                         \
  BENCHMARK_CAPTURE(double_hessian_vector, name, #name); \
  BENCHMARK_CAPTURE(interval_hessian_vector, name, #name)

ZEPH_HESSIAN_BENCH(ex8_1_7);
ZEPH_HESSIAN_BENCH(ex14_2_7);
ZEPH_HESSIAN_BENCH(dispatch);

}  // namespace
