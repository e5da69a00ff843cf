#include "platform/strategy/heap_settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The flags of the mapping that holds address a, from /proc/self/smaps
// (empty when none does).
std::string mapping_flags(void const* a) {
  auto const at = reinterpret_cast<std::uintptr_t>(a);
  std::ifstream in("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    std::uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-' && line.find(' ') != std::string::npos &&
        line.find(':') > line.find(' ')) {
      inside = lo <= at && at < hi;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

// The heap a search grows is marked for huge pages, both the part reserved
// at the start and what it grows by later, while blocks of the search's
// usual sizes come from it.
TEST(HeapSettings, TheHeapIsAdvisedForHugePagesAsItGrows) {
#if defined(__GLIBC__) && defined(__linux__)
  if (std::getenv("GLIBC_TUNABLES") != nullptr) GTEST_SKIP() << "GLIBC_TUNABLES is set: the heap is left as it is";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator takes no block from the C library's heap";
#endif
  set_heap_thresholds();
  std::vector<void*> blocks;
  // 20 MB blocks (below the mmap threshold), 600 MB in all: past the part
  // reserved at the start.
  for (int i = 0; i < 30; ++i) {
    blocks.push_back(std::malloc(20 << 20));
    ASSERT_NE(blocks.back(), nullptr);
    advise_heap_growth();
  }
  for (void* b : {blocks.front(), blocks.back()}) {
    EXPECT_LE(static_cast<char*>(b), static_cast<char*>(sbrk(0))) << "a block did not come from the heap";
    EXPECT_NE(mapping_flags(b).find(" hg"), std::string::npos) << mapping_flags(b);
  }
  for (void* b : blocks) std::free(b);
#else
  GTEST_SKIP() << "the heap settings are the C library's on Linux";
#endif
}

}  // namespace
