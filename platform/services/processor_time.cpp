#include "platform/services/processor_time.hpp"

#include <sys/resource.h>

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

}  // namespace zeph
