/*
 * Derives how a search ended from the boxes left unexplored and the session's notes, and notes a
 * limit's stop without overwriting an earlier cause.
 */
#include "platform/services/search_end.hpp"

#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/solution_findings.hpp"

namespace zeph_hcs {

search_end end_of_search(problem_session const& s, solution_findings const& f) {
  // Tested first, so a search with no unexplored box is complete even when a stop was noted.
  if (f.unexplored.empty()) return search_end::complete;
  if (s.ended_within_gap) return search_end::within_gap;
  if (s.stopped_by != stop_cause::none) return search_end::stopped;
  return search_end::not_run;
}

void note_search_stop(hcs_parameters const& params, problem_session& s) {
  if (s.stopped_by == stop_cause::none && !s.ended_within_gap) s.stopped_by = search_stop(params);
}

}  // namespace zeph_hcs
