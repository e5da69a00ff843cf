/*
 * Answers getrusage from a thread-local cache that the constructor switches on and the destructor
 * returns to its earlier state, so nested objects must end in reverse order on the thread that
 * made them.
 */
#include "platform/services/solver_clock.hpp"

#include <sys/resource.h>

#include <ctime>

// The system's own getrusage, under --wrap=getrusage.
extern "C" int __real_getrusage(int who, rusage* usage);
extern "C" int __wrap_getrusage(int who, rusage* usage);

namespace {

struct usage_cache {
  bool coarse = false;  // within a coarse_processor_time's life
  bool held = false;    // usage holds a reading taken at tick
  timespec tick{};
  rusage usage{};
};

thread_local usage_cache cache;

}  // namespace

extern "C" int __wrap_getrusage(int who, rusage* usage) {
  timespec now{};
  if (!cache.coarse || who != RUSAGE_SELF || clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
    return __real_getrusage(who, usage);
  if (!cache.held || now.tv_sec != cache.tick.tv_sec || now.tv_nsec != cache.tick.tv_nsec) {
    if (int const failed = __real_getrusage(who, &cache.usage); failed != 0) return failed;
    // Marked only after success: a failed reading keeps the old tick, so the next call asks the
    // system again.
    cache.held = true;
    cache.tick = now;
  }
  *usage = cache.usage;
  return 0;
}

namespace zeph {

coarse_processor_time::coarse_processor_time() : outer_(cache.coarse) {
  cache.coarse = true;
  cache.held = false;
}

coarse_processor_time::~coarse_processor_time() {
  cache.coarse = outer_;
  // An enclosing object thus starts again from a fresh reading, even within the same tick.
  cache.held = false;
}

}  // namespace zeph
