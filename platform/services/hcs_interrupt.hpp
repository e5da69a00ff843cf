#pragma once
// How a limit ends the current problem: the signal handlers only note an
// interrupt or the alarm; the next toolkit step (or the program's own loop)
// decides the stop, notes its cause and spends the time budget, so that every
// time check of the search fires, and the problem's clean-up gives the
// record its time budget back.

#include "platform/services/hcs_parameters.hpp"
#include "platform/services/run_limits.hpp"

namespace zeph_hcs {

// True once a stop has been decided, or an interrupt or the alarm noted,
// for the current problem.
bool interrupt_noted();
// Decides whether the current problem must stop (interrupt, time, memory,
// in that order), says so once on the error stream, and spends the budget.
// The cause stays until restore_budget; none while the search may go on.
// While the search may go on, it also frees a slice of what the problems
// before left (free_retired_slice).
stop_cause honour_limits(hcs_parameters& params);
// Whether honour_limits decides that the current problem must stop.
inline bool limit_reached(hcs_parameters& params) { return honour_limits(params) != stop_cause::none; }
// Why the current problem's search stopped early, for its reports: the
// cause decided, else an interrupt or alarm noted since, else the time
// limit when it has passed; none when nothing stopped it.
stop_cause search_stop(hcs_parameters const& params);
// Restores the time budget that honour_limits replaced, and forgets the
// cause and the interrupt of the problem.
void restore_budget(hcs_parameters& params);
// Thrown when a limit is reached before the search of a problem began (while
// its file is read, or while the search is set up): there is no search
// state to report, only that nothing was searched.
struct stopped_before_search {
  stop_cause cause;
};
// Throws stopped_before_search when honour_limits decides a stop.
void stop_before_search_if_limited(hcs_parameters& params);

// The signal (SIGINT or SIGTERM) that interrupted the run, 0 when none did.
// Unlike the problem's interrupt it is never forgotten: the run ends after
// the problem it interrupted.
int run_interrupt_signal();

}  // namespace zeph_hcs
