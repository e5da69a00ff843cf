#pragma once
// The limits a problem's search runs under (time, memory, the user's
// interrupt) and why a search stopped early. Both programs decide a stop and
// word its report through these functions only.

#include <cstddef>
#include <string>

#include "platform/services/hcs_parameters.hpp"

namespace zeph_hcs {

// The words a report uses for the cause: "time limit", "memory limit",
// "interrupted", "pass limit"; "" for none.
char const* stop_cause_words(stop_cause cause);

// Time limits above this many seconds (about 32 years) mean no limit: the
// clock arithmetic stays within its types and the budget never runs out.
inline constexpr double longest_time_limit = 1e9;

// The -t value both programs accept: a non-negative number of seconds,
// fractions included; one above longest_time_limit becomes 0 (no limit).
// False for a negative number or NaN, which the caller refuses.
bool time_limit_value(double seconds, double& limit);

// Whether the file's time budget is spent: the whole-second check against
// start_time, which an interrupt also trips, or the steady clock counted
// from clock_start to the fraction of a second.
bool time_is_up(hcs_parameters const& params);

// Seconds left of the file's time budget on the steady clock (never below
// 0); infinity when there is no limit.
double seconds_left(hcs_parameters const& params);

// The memory budget by default: half of the memory the process may use (the
// machine's, or its control group's limit when smaller), in MB; 0 when it
// cannot be read, which means no budget.
std::size_t default_memory_budget_mb();

// The resident set size of this process in MB, from /proc/self/statm (0
// when it cannot be read).
std::size_t resident_mb();

// Whether the resident set has reached params.memory_budget_mb (0: no
// budget), or a copy of the process was stopped at it. Reads the process's
// memory at most every hundredth of a second (a reading costs a few
// microseconds; a set-up step can allocate tens of MB in a tenth), so that
// a loop may ask on every pass.
bool memory_budget_reached(hcs_parameters const& params);

// The MB of params.memory_budget_mb the process does not hold (never below
// 0), which a copy of it may hold beyond what the two share; infinity when
// there is no budget.
double megabytes_left(hcs_parameters const& params);

// Notes that a copy of the process was stopped when program and copy
// together reached the memory budget: the budget counts as reached, as for
// the process's own memory, until release_freed_memory.
void note_copy_reached_memory_budget();

// Gives the memory a released problem freed back to the system and forgets
// the last reading and a copy's stop, so that the next problem's budget
// counts from what the process really holds (a file stopped at the budget
// would else leave the next one stopped from its start).
void release_freed_memory();

}  // namespace zeph_hcs
