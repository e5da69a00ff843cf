#include "platform/strategy/heap_settings.hpp"

#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// The heap's start, page aligned (null: the settings were not made), and
// its end when it was last advised.
char* advised_start = nullptr;
char* advised_end = nullptr;

}  // namespace

void set_heap_thresholds() {
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return;
  constexpr int trim_threshold = 256 << 20;
  constexpr int mmap_threshold = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, trim_threshold);
  mallopt(M_MMAP_THRESHOLD, mmap_threshold);
  // The heap grows ahead of its use by as much as it keeps at its top: a
  // gigabyte, so that the set-up of a large model (which calls no
  // advise_heap_growth) lands on huge pages too.
  constexpr int top_pad = 1 << 30;
  mallopt(M_TOP_PAD, top_pad);
  auto const page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // The heap's start: its end less what the library took for it. The
  // block in use at the top may begin below the end.
  auto const start = reinterpret_cast<std::uintptr_t>(sbrk(0)) - mallinfo2().arena;
  advised_start = reinterpret_cast<char*>((start + page - 1) & ~(page - 1));
  advised_end = advised_start;
  // A block larger than what is left at the top makes the heap grow now,
  // by the pad; freed, it leaves the pad at the top, advised before the
  // reading of a model touches any of it.
  constexpr std::size_t first_block = 1 << 20;
  void* volatile block = std::malloc(first_block);
  std::free(block);
  advise_heap_growth();
}

void advise_heap_growth() {
  if (advised_start == nullptr) return;
  // The library keeps the heap's end: asking for it costs no system call.
  char* const end = static_cast<char*>(sbrk(0));
  if (end == advised_end) return;
  // The whole range each time, so that the kernel keeps it as one mapping;
  // a heap that shrank and grew again gets its new part advised too.
  if (end > advised_start) madvise(advised_start, static_cast<std::size_t>(end - advised_start), MADV_HUGEPAGE);
  advised_end = end;
}

#else

void set_heap_thresholds() {}
void advise_heap_growth() {}

#endif
