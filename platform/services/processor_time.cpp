#include "platform/services/processor_time.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>

namespace zeph {

namespace {

double seconds_of(int who) {
  rusage usage{};
  if (getrusage(who, &usage) != 0) return 0.0;
  auto const seconds = [](timeval const& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

double processor_seconds() { return seconds_of(RUSAGE_SELF) + seconds_of(RUSAGE_CHILDREN); }

double own_processor_seconds() { return seconds_of(RUSAGE_SELF); }

void end_after_processor_time(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  // The signal at the limit would dump a core: the process ends without
  // one. The hard limit a second later ends it should the signal be held.
  std::signal(SIGXCPU, [](int) { _exit(1); });
  auto const whole = static_cast<rlim_t>(std::ceil(seconds));
  rlimit const limit{whole, whole + 1};
  setrlimit(RLIMIT_CPU, &limit);
}

}  // namespace zeph
