// Costs of the sparse containers on gradient- and Hessian-sized data: the sum
// reads positions up to the length, the matrix copy reserves five entries a row.
#include <benchmark/benchmark.h>

#include "api/sparse_matrix.hpp"
#include "api/sparse_vector.hpp"

namespace {

linalg::sparse_vector<zeph::interval> gradient(int length, int stride) {
  linalg::sparse_vector<zeph::interval> g(length);
  for (int i = 0; i < length; i += stride) g[i] = zeph::interval(-1.0 * i, 1.0 * i);
  return g;
}

void sum_of_gradients(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto a = gradient(n, 3);
  const auto b = gradient(n, 5);
  for (auto _ : state) benchmark::DoNotOptimize(a + b);
  state.SetComplexityN(n);
}
BENCHMARK(sum_of_gradients)->RangeMultiplier(8)->Range(64, 32768)->Complexity();

void copy_of_hessian(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  linalg::matrix<zeph::interval> h(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = std::max(0, r - 2); c <= std::min(n - 1, r + 2); ++c) h(r, c) = zeph::interval(1, 2);
  for (auto _ : state) benchmark::DoNotOptimize(linalg::matrix<zeph::interval>(h));
  state.SetComplexityN(n);
}
BENCHMARK(copy_of_hessian)->RangeMultiplier(8)->Range(64, 32768)->Complexity();

}  // namespace
