// Forward interval gradient and interval Hessian-vector products on a real
// problem, against the plain interval evaluation of the same constraints.

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>

#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/ihess_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/services/gams_reader.hpp"

namespace {

using zeph::interval;

struct problem {
  std::unique_ptr<zeph::model> m;
  std::vector<interval> box;
  std::vector<interval> ranges;

  problem()
      : m(zeph::gams::read_model(ZEPH_SHARED_DIR "/problems/globallib/ex14_1_2.gms")),
        box(m->number_of_variables(), interval(1.0, 2.0)),
        ranges(m->number_of_nodes(), interval(-std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::infinity())) {}
};

problem& shared() {
  static problem p;
  return p;
}

void interval_value(benchmark::State& state) {
  problem& p = shared();
  for (auto _ : state)
    for (auto const& c : p.m->constraints())
      benchmark::DoNotOptimize(
          zeph::recursive_short_cut_walk(c, zeph::interval_eval(p.box, nullptr, *p.m, nullptr)));
}
BENCHMARK(interval_value);

void forward_gradient(benchmark::State& state) {
  problem& p = shared();
  for (auto _ : state)
    for (auto const& c : p.m->constraints())
      benchmark::DoNotOptimize(
          zeph::recursive_short_cut_walk(c, zeph::iderf_eval(p.box, p.ranges, *p.m, nullptr)));
}
BENCHMARK(forward_gradient);

void hessian_vector_product(benchmark::State& state) {
  problem& p = shared();
  zeph_im::ihess_eval he(p.m.get(), &p.ranges, static_cast<int>(p.box.size()));
  for (std::size_t v = 0; v < p.box.size(); ++v) he.directions[v][0] = p.box[v];
  he.directions[0][1] = interval(1.0);
  for (auto _ : state)
    for (auto const& c : p.m->constraints()) {
      benchmark::DoNotOptimize(zeph::recursive_short_cut_walk(c, he.forward_eval));
      zeph::recursive_short_cut_walk(c, he.backward_eval);
    }
}
BENCHMARK(hessian_vector_product);

}  // namespace
