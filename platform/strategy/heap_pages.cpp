#include "platform/strategy/heap_pages.hpp"

#include <unistd.h>

#include <cstdlib>

void use_huge_heap_pages(char** argv) {
#if defined(__GLIBC__) && defined(__linux__)
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return;
  if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again: go on with the pages as they are, and leave no
  // setting behind for the programs this one might start.
  unsetenv("GLIBC_TUNABLES");
#else
  static_cast<void>(argv);
#endif
}
