#include "platform/strategy/heap_settings.hpp"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void set_heap_thresholds() {
#if defined(__GLIBC__)
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return;
  constexpr int trim_threshold = 256 << 20;
  constexpr int mmap_threshold = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, trim_threshold);
  mallopt(M_MMAP_THRESHOLD, mmap_threshold);
#endif
}
