#include "platform/services/solver_clock.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <ctime>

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

timespec coarse_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return t;
}

bool same_instant(timespec const& a, timespec const& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Spends processor time, enough that two readings of the system's usage
// around it differ even after each is cut to microseconds.
void spend_processor_time(double seconds_spent) {
  volatile double sink = 0;
  double const start = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
  while (clock_seconds(CLOCK_PROCESS_CPUTIME_ID) < start + seconds_spent) sink = sink + 1.0;
}

// Within a scope a call in the same tick of the coarse clock as the call
// before it repeats that call's reading, and a call in a later tick reads
// the system afresh. The ticks are told apart by the coarse clock read on
// both sides of each call, never by how long anything takes, so the
// verdict is the same on a busy machine as on an idle one.
TEST(CoarseProcessorTime, OneReadingPerTickThatKeepsUp) {
  // getrusage cuts user and system time to microseconds each.
  double const truncation = 2e-6;
  zeph::coarse_processor_time const scope;
  timespec last_before = coarse_now();
  double last_read = usage_seconds();
  timespec last_after = coarse_now();
  double used_since_last = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
  int repeated = 0;
  int fresh = 0;
  while (repeated < 1000 || fresh < 3) {
    spend_processor_time(10e-6);
    timespec const before = coarse_now();
    double const read = usage_seconds();
    timespec const after = coarse_now();
    if (same_instant(last_before, after)) {
      EXPECT_EQ(read, last_read);
      ++repeated;
    } else if (!same_instant(last_after, before)) {
      EXPECT_GE(read, used_since_last - truncation);
      ++fresh;
    }
    last_before = before;
    last_read = read;
    last_after = after;
    used_since_last = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
  }
}

// Anywhere else getrusage answers as the system does: processor time spent
// between two calls shows in the second.
TEST(CoarseProcessorTime, OutsideAScopeEveryCallReadsTheSystem) {
  double const before = usage_seconds();
  spend_processor_time(0.003);
  EXPECT_GE(usage_seconds() - before, 0.002);
}

}  // namespace
