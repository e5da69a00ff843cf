// Costs of the numerical services: one interval Newton step on dense
// matrices of growing size, the star colouring of banded patterns, and the
// propagation engine's work on library problems around their known points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/core/hess_coloring.hpp"
#include "platform/core/newton_step.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/interval_propagation.hpp"

using namespace zeph;

static void newton_step_dense(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::vector<interval>> H(n, std::vector<interval>(n, interval(-0.1, 0.1)));
  // The off-diagonal magnitudes of a row add up to at most 0.1 * (n - 1), for n = 80 that is 7.9
  // against a diagonal of at least 80. Every matrix within H is therefore strictly diagonally
  // dominant and nonsingular at each size.
  for (int i = 0; i < n; ++i) H[i][i] = interval(n, n + 1.0);
  const std::vector<interval> box(n, interval(-1, 1)), centre(n, interval(0.0)), rhs(n, interval(0.5, 0.6));
  std::vector<std::vector<interval>> out;
  for (auto _ : state) benchmark::DoNotOptimize(Newton_Step(H, n, box, centre, rhs, out));
}
BENCHMARK(newton_step_dense)->Arg(5)->Arg(20)->Arg(80);

static void star_colouring_banded(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  linalg::matrix<int> pattern(n, n);
  // Marks a band of three columns either side of the diagonal, clipped at the edges: row 0 has
  // columns 0 to 3, an inner row seven. That makes 7n - 12 entries, 338 for n = 50.
  for (int i = 0; i < n; ++i)
    for (int j = std::max(0, i - 3); j <= std::min(n - 1, i + 3); ++j) pattern(i, j) = 1;
  std::vector<std::vector<unsigned>> groups;
  std::vector<linalg::sparse_vector<unsigned>> maps;
  for (auto _ : state) hess_star_color1(n, pattern, groups, maps);
  state.counters["colours"] = static_cast<double>(groups.size());
}
BENCHMARK(star_colouring_banded)->Arg(50)->Arg(500);

static void propagation(benchmark::State& state, const std::string& name) {
  const std::string dir = std::string(ZEPH_SHARED_DIR) + "/problems/globallib/";
  auto m = gams::read_model(dir + name + ".gms");
  gams::read_known_optimum(*m, dir + name + ".inc");
  // One interval per graph node, indexed by node number; only the entries of variables are
  // tightened below.
  std::vector<interval> start;
  for (unsigned k = 0; k < m->number_of_nodes(); ++k) start.push_back(m->node(k).bounds);
  const auto& x = m->known_optima().at(0);
  for (unsigned i = 0; i < x.size(); ++i) {
    // The 1 keeps the width positive at zero: x = 0 gives [-0.1, 0.1], x = 4 gives [3.5, 4.5].
    // Intersecting keeps the box inside the declared bounds.
    const double w = 0.1 * (1 + std::fabs(x[i]));
    start[m->var(i)->node_num].intersectwith(interval(x[i] - w, x[i] + w));
  }
  const interval_propagation p(*m);
  for (auto _ : state) {
    // run works on r in place, so each iteration needs a fresh copy, or later ones would start
    // from ranges already narrowed. The copy is part of the measured time; building p is not.
    std::vector<interval> r = start;
    benchmark::DoNotOptimize(p.run(r));
  }
}
BENCHMARK_CAPTURE(propagation, ex2_1_2, std::string("ex2_1_2"));
BENCHMARK_CAPTURE(propagation, ex7_3_1, std::string("ex7_3_1"));
BENCHMARK_CAPTURE(propagation, ex14_1_2, std::string("ex14_1_2"));
