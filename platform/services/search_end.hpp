#pragma once
// How a file's search ended, decided in one place for the solution report's
// "Search:" line, the report file's status fields and quistor's end-of-file
// mark, so that no two of them tell it differently.

#include "platform/services/hcs_parameters.hpp"

namespace zeph_hcs {

class problem_session;
struct solution_findings;

enum class search_end {
  // No box is left that may hold a better point than the best certified
  // one: the solution boxes hold every minimizer (none when the whole box
  // was proved infeasible), however the main loop ended.
  complete,
  // The main loop ended because the certified enclosure met the requested
  // gap, with boxes left.
  within_gap,
  // A limit, an interrupt or the pass limit ended it with boxes left; the
  // session's stopped_by says which.
  stopped,
  // The main loop was switched off (or the pre-phase left it nothing to
  // do) with boxes left.
  not_run,
};

search_end end_of_search(problem_session const& s, solution_findings const& f);

// Notes in the session the limit or interrupt that ended its search, unless
// the strategy noted how it ended (the gap, the pass limit): after the main
// loop, and before the reports of a file whose main loop did not run.
void note_search_stop(hcs_parameters const& params, problem_session& s);

}  // namespace zeph_hcs
