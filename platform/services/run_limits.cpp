#include "platform/services/run_limits.hpp"

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "platform/services/retired_problems.hpp"

namespace zeph_hcs {

char const* stop_cause_words(stop_cause cause) {
  switch (cause) {
    case stop_cause::time_limit:
      return "time limit";
    case stop_cause::memory_limit:
      return "memory limit";
    case stop_cause::interrupt:
      return "interrupted";
    case stop_cause::pass_limit:
      return "pass limit";
    case stop_cause::none:
      break;
  }
  return "";
}

bool time_limit_value(double seconds, double& limit) {
  if (!(seconds >= 0.0)) return false;
  limit = seconds > longest_time_limit ? 0.0 : seconds;
  return true;
}

bool time_is_up(hcs_parameters const& params) {
  if (params.time_limit <= 0.0) return false;
  // The whole-second check rounds the budget up: a clock that reads whole
  // seconds must never end a fraction early.
  if (static_cast<double>(std::time(nullptr)) > static_cast<double>(params.start_time) + std::ceil(params.time_limit))
    return true;
  return std::chrono::steady_clock::now() - params.clock_start >= std::chrono::duration<double>(params.time_limit);
}

double seconds_left(hcs_parameters const& params) {
  if (params.time_limit <= 0.0) return std::numeric_limits<double>::infinity();
  std::chrono::duration<double> const spent = std::chrono::steady_clock::now() - params.clock_start;
  return std::max(params.time_limit - spent.count(), 0.0);
}

namespace {

constexpr std::size_t bytes_per_mb = 1024 * 1024;

// The memory this process may use, in MB: the machine's, or the control
// group's limit when that is smaller (a container sees the host's memory).
std::size_t available_mb() {
  long const pages = sysconf(_SC_PHYS_PAGES);
  long const page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  std::size_t mb = static_cast<std::size_t>(pages) / (bytes_per_mb / static_cast<std::size_t>(page_size));
  std::ifstream group("/sys/fs/cgroup/memory.max");
  std::size_t limit = 0;
  if (group >> limit && limit / bytes_per_mb < mb) mb = limit / bytes_per_mb;
  return mb;
}

}  // namespace

std::size_t default_memory_budget_mb() {
  // Read once: the machine does not change under a run.
  static std::size_t const budget = available_mb() / 2;
  return budget;
}

std::size_t resident_mb() {
  std::ifstream in("/proc/self/statm");
  std::size_t total_pages = 0;
  std::size_t resident_pages = 0;
  if (!(in >> total_pages >> resident_pages)) return 0;
  long const page_size = sysconf(_SC_PAGE_SIZE);
  if (page_size <= 0) return 0;
  return resident_pages * static_cast<std::size_t>(page_size) / bytes_per_mb;
}

namespace {

// The last reading of the resident set and when it was taken.
struct memory_reading {
  std::chrono::steady_clock::time_point when{};
  std::size_t mb = 0;
};
memory_reading last_reading;
bool copy_reached_budget = false;

// Gives what the heap holds free back to the system.
void trim_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

bool memory_budget_reached(hcs_parameters const& params) {
  if (params.memory_budget_mb == 0) return false;
  if (copy_reached_budget) return true;
  auto const now = std::chrono::steady_clock::now();
  if (last_reading.when == std::chrono::steady_clock::time_point{} ||
      now - last_reading.when >= std::chrono::milliseconds(10))
    last_reading = {now, resident_mb()};
  // The problems before hold what is not yet freed of their memory: the
  // budget is this problem's, so that goes first and the reading is renewed.
  if (last_reading.mb >= params.memory_budget_mb && free_all_retired()) {
    trim_heap();
    last_reading = {std::chrono::steady_clock::now(), resident_mb()};
  }
  return last_reading.mb >= params.memory_budget_mb;
}

double megabytes_left(hcs_parameters const& params) {
  if (params.memory_budget_mb == 0) return std::numeric_limits<double>::infinity();
  std::size_t const held = resident_mb();
  return held >= params.memory_budget_mb ? 0.0 : static_cast<double>(params.memory_budget_mb - held);
}

void note_copy_reached_memory_budget() { copy_reached_budget = true; }

void release_freed_memory() {
  trim_heap();
  last_reading = {};
  copy_reached_budget = false;
}

}  // namespace zeph_hcs
