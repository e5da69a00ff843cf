#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>

namespace zeph {

// Watches the memory a forked copy of this process holds beyond what it
// still shares with the process, against an allowance. Program and copy
// together hold the program's resident set plus that memory: pages the copy
// reads stay shared and cost nothing more; pages it writes or allocates are
// its own.
// The exact figure (the copy's private pages, /proc/PID/smaps_rollup) costs
// a walk over all of the copy's pages, some 20 ms for a copy of a 1 GB
// process, so it is read only when the cheap figures cannot decide, and at
// most a tenth of the time:
// - the copy's resident set (/proc/PID/statm) is never below its own
//   memory: under the allowance, the copy is under it too;
// - memory the copy shares with the program only shrinks once it is made,
//   so its own memory has grown as much as its resident set since the last
//   exact reading (but for library code it maps that other processes map
//   too, a few MB at most): growth past the allowance is seen at once.
// Only the pages the copy has written over since the last exact reading
// wait for the next one.
class child_memory_watch {
 public:
  child_memory_watch(pid_t child, std::size_t allowance_mb);

  // Whether the copy holds its allowance or more. False when the copy's
  // memory cannot be read (it has ended: its end is seen elsewhere).
  bool reached();

 private:
  struct exact_reading {
    std::chrono::steady_clock::time_point when;
    std::chrono::steady_clock::duration cost;
    std::size_t resident_kb;
    std::size_t own_kb;
  };

  pid_t child_;
  std::size_t allowance_kb_;
  std::optional<exact_reading> last_;
};

}  // namespace zeph
