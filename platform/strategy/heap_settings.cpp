#include "platform/strategy/heap_pages.hpp"

#include <unistd.h>

#include <cstdlib>

void use_huge_heap_pages(char** argv) {
#if defined(__GLIBC__) && defined(__linux__)
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return;
  // The search frees and allocates again, many times a box, more than the
  // library's default trim threshold at the top of the heap: that memory is
  // kept (up to 256 MB) instead of given back and faulted in again, and
  // blocks up to 32 MB come from the heap instead of their own mappings.
  // Neither can raise the resident set above the peak of the memory in use.
  constexpr char const* tunables =
      "glibc.malloc.hugetlb=1:glibc.malloc.trim_threshold=268435456:"
      "glibc.malloc.mmap_threshold=33554432";
  if (setenv("GLIBC_TUNABLES", tunables, 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again: go on with the pages as they are, and leave no
  // setting behind for the programs this one might start.
  unsetenv("GLIBC_TUNABLES");
#else
  static_cast<void>(argv);
#endif
}
