#include "platform/services/child_memory.hpp"

#include <unistd.h>

#include <fstream>
#include <string>

namespace zeph {

namespace {

using steady = std::chrono::steady_clock;

// An exact reading may take at most this share of the watcher's time.
constexpr int exact_cost_share = 10;

std::string proc_file(pid_t pid, char const* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

// The resident set of the process, in kB.
std::optional<std::size_t> resident_kb(pid_t pid) {
  std::ifstream in(proc_file(pid, "statm"));
  std::size_t total_pages = 0;
  std::size_t resident_pages = 0;
  long const page_size = sysconf(_SC_PAGE_SIZE);
  if (!(in >> total_pages >> resident_pages) || page_size <= 0) return std::nullopt;
  return resident_pages * (static_cast<std::size_t>(page_size) / 1024);
}

// The resident pages no other process maps, in kB.
std::optional<std::size_t> own_kb(pid_t pid) {
  std::ifstream in(proc_file(pid, "smaps_rollup"));
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;  // the range the figures sum over
  std::size_t total = 0;
  bool seen = false;
  std::string key;
  std::size_t kb = 0;
  while (in >> key >> kb && std::getline(in, line)) {
    if (key == "Private_Clean:" || key == "Private_Dirty:") {
      total += kb;
      seen = true;
    }
  }
  if (!seen) return std::nullopt;
  return total;
}

}  // namespace

child_memory_watch::child_memory_watch(pid_t child, std::size_t allowance_mb)
    : child_(child), allowance_kb_(allowance_mb * 1024) {}

bool child_memory_watch::reached() {
  std::optional<std::size_t> const resident = resident_kb(child_);
  if (!resident || *resident < allowance_kb_) return false;
  auto const now = steady::now();
  if (last_) {
    if (last_->own_kb + *resident >= allowance_kb_ + last_->resident_kb) return true;
    if (now - last_->when < exact_cost_share * last_->cost) return false;
  }
  std::optional<std::size_t> const own = own_kb(child_);
  if (!own) return false;
  last_ = exact_reading{now, steady::now() - now, *resident, *own};
  return *own >= allowance_kb_;
}

}  // namespace zeph
