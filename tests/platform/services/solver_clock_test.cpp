#include "platform/services/solver_clock.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <ctime>
#include <set>

namespace {

double seconds(timespec const& t) { return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec); }

double clock_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return seconds(t);
}

// The process's user and system time as getrusage reports it.
double usage_seconds() {
  rusage u{};
  EXPECT_EQ(getrusage(RUSAGE_SELF, &u), 0);
  auto const of = [](timeval const& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return of(u.ru_utime) + of(u.ru_stime);
}

double tick_seconds() {
  timespec t{};
  clock_getres(CLOCK_MONOTONIC_COARSE, &t);
  return seconds(t);
}

// Within a scope the calls of an outside solver cost one system call per
// tick of the coarse clock, and a reading is never more than about a tick
// behind the processor time the process has used.
TEST(CoarseProcessorTime, OneReadingPerTickThatKeepsUp) {
  double const tick = tick_seconds();
  zeph::coarse_processor_time const scope;
  double const first_tick = clock_seconds(CLOCK_MONOTONIC_COARSE);
  std::set<double> readings;
  double worst_lag = 0.0;
  for (int i = 0; i < 200000; ++i) {
    double const used = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
    double const read = usage_seconds();
    readings.insert(read);
    worst_lag = std::max(worst_lag, used - read);
  }
  double const ticks = (clock_seconds(CLOCK_MONOTONIC_COARSE) - first_tick) / tick;
  EXPECT_LE(static_cast<double>(readings.size()), ticks + 1.5);
  EXPECT_LT(worst_lag, 2 * tick + 0.005);
}

// Anywhere else getrusage answers as the system does: processor time spent
// between two calls shows in the second.
TEST(CoarseProcessorTime, OutsideAScopeEveryCallReadsTheSystem) {
  double const before = usage_seconds();
  double const start = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
  volatile double sink = 0;
  while (clock_seconds(CLOCK_PROCESS_CPUTIME_ID) < start + 0.003) sink = sink + 1.0;
  EXPECT_GE(usage_seconds() - before, 0.002);
}

}  // namespace
