#include "platform/services/local_solve_progress.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct iterate {
  bool restoring;
  double objective, primal, dual, barrier;
};

// The iteration at which the watch ends a solve that reports step(k) at
// iteration k, or -1 if it lets all of them run.
int ended_at(std::function<iterate(int)> const& step, int iterations) {
  zeph::local_solve_progress watch;
  for (int k = 0; k < iterations; ++k) {
    iterate const i = step(k);
    if (!watch.goes_on(i.restoring, i.objective, i.primal, i.dual, i.barrier)) return k;
  }
  return -1;
}

constexpr int window = static_cast<int>(zeph::local_solve_progress::window);

// A solve that converges, however slowly one quantity moves, runs on; one
// that cycles or moves in the last digits ends one window after its last
// real improvement.
TEST(LocalSolveProgress, EndsOnlySolvesThatGetNowhere) {
  // Linear convergence at rate 0.9 of the infeasibilities with the
  // objective and barrier parameter standing still: 2000 iterations.
  EXPECT_EQ(ended_at([](int k) { return iterate{false, 1.0, std::pow(0.9, k), std::pow(0.95, k), 0.1}; }, 2000), -1);
  // Only the barrier parameter falls, by a factor every 20 iterations.
  EXPECT_EQ(ended_at([](int k) { return iterate{false, 1.0, 0.5, 0.5, 0.1 * std::pow(0.2, k / 20)}; }, 300), -1);
  // Ten improving iterations, then a cycle of period 4 that goes in and out
  // of the restoration phase: ends one window after the cycle's first
  // point, the last improvement.
  auto const cycle = [](int k) {
    double const o[] = {0.2000001, 2.46, 1.66, 0.49};
    if (k < 10) return iterate{false, 1.0 - 0.08 * k, 0.0, 1.0, 0.02};
    return iterate{(k - 10) % 4 == 3, o[(k - 10) % 4], 0.0, 1.0 + k % 2, 0.02};
  };
  EXPECT_EQ(ended_at(cycle, 3000), 10 + window);
  // An objective that creeps towards 0.2 by halving steps: the steps still
  // add up to the margin relative to 0.2 until about iteration 23, then
  // no longer.
  auto const creep = [](int k) { return iterate{false, 0.2 + std::pow(0.5, k), 0.0, 1.0, 0.02}; };
  int const end = ended_at(creep, 3000);
  EXPECT_GE(end, 20 + window);
  EXPECT_LE(end, 30 + window);
  // Values that are not numbers are no progress.
  EXPECT_EQ(ended_at([](int) { return iterate{false, NAN, NAN, NAN, NAN}; }, 100), window - 1);
}

}  // namespace
