// The GAMS report file. One "key = value" line each, in this order:
//
//   model status = <code>       1 optimal (a point is certified and the
//                               search was complete, or ended with the
//                               certified enclosure within the requested
//                               gap), 2 locally optimal (a point is
//                               certified, the search did not finish),
//                               4 infeasible (the whole box was proved
//                               infeasible), 14 no solution returned
//   solver status = <code>      1 normal completion (also with the main
//                               loop off), 2 iteration interrupt (the pass
//                               limit), 3 resource interrupt (the time or
//                               memory limit ran out), 8 user interrupt
//                               (SIGINT or SIGTERM)
//   objective value = <value>   at the best certified point; NA when none
//                               or when the model has no objective
//   certified lower bound = <value>   of the minimum (for a maximization:
//                               "certified upper bound", of the maximum);
//                               -inf when nothing bounds it, inf when no
//                               feasible point exists; NA for a model
//                               without objective
//   timeout = 0|1               1 only when the time limit ended the
//                               search
//   ended within gap = 0|1      the search ended because the certified
//                               enclosure met the requested gap
//
// The status fields follow how the search ended (search_end.hpp), the
// decision the solution report's "Search:" line shows: a search that left
// no box that may hold a better point is complete, whatever ended its loop.
//
//   search box restricted = 0|1 the entry "search box restriced"
//   <variable> = <level>        per original variable, at the best point
//                               (NA when none)
//
// A file whose limit came before its search began gets model status 14,
// objective value NA, certified lower bound -inf, and no variable lines.
//
// Values are in the model's own sense, bounds rounded outward with 10
// significant digits; the point and its value with 17, which read back to
// the very doubles the solution report prints (or, for a variable with an
// anchor, with the same digits as there), so that the point can be checked
// again exactly.

#include <cfenv>
#include <limits>
#include <ostream>

#include "api/work_node.hpp"
#include "platform/services/c_numbers.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/problem_values.hpp"
#include "platform/services/report_modules.hpp"
#include "platform/services/search_end.hpp"
#include "platform/services/solution_findings.hpp"

namespace zeph_rm {

namespace {

// 2 is the iteration interrupt: zephos's pass limit.
int solver_status(zeph_hcs::stop_cause cause) {
  switch (cause) {
    case zeph_hcs::stop_cause::none:
      return 1;
    case zeph_hcs::stop_cause::pass_limit:
      return 2;
    case zeph_hcs::stop_cause::interrupt:
      return 8;
    case zeph_hcs::stop_cause::time_limit:
    case zeph_hcs::stop_cause::memory_limit:
      break;
  }
  return 3;
}

int model_status(zeph_hcs::solution_findings const& f, zeph_hcs::search_end end) {
  bool const finished = end == zeph_hcs::search_end::complete || end == zeph_hcs::search_end::within_gap;
  if (f.best) return finished ? 1 : 2;
  if (end == zeph_hcs::search_end::complete && f.lower == std::numeric_limits<double>::infinity()) return 4;
  return 14;
}

bool entry(zeph::control_data const& data, char const* name) {
  bool value = false;
  data.assign(name, value, false);
  return value;
}

}  // namespace

gams_report::gams_report(gptr<zeph::work_node> const& node, gptr<kelp::database> const& db)
    : report_module("GAMS Report", node, db, true) {}

std::ostream& gams_report::print(zeph::control_data const& data, std::ostream& out) const {
  zeph::work_node const& node = **wnode;
  zeph_hcs::problem_session const& s =
      zeph_hcs::problem_session::of(database != nullptr ? database->get_local_copy() : nullptr);
  zeph::model const& m = *s.problem;
  bool const maximize = m.objective_sense() == zeph::model::sense::maximize;
  zeph_hcs::solution_findings const f = zeph_hcs::gather_findings(s, node);
  zeph_hcs::search_end const end = zeph_hcs::end_of_search(s, f);
  // How the search ended, as the solution report's "Search:" line says it.
  zeph_hcs::stop_cause const cause = end == zeph_hcs::search_end::stopped ? s.stopped_by : zeph_hcs::stop_cause::none;
  out << "model status = " << model_status(f, end) << "\n";
  out << "solver status = " << solver_status(cause) << "\n";
  // A model without objective has no value to bound: NA, as its value.
  bool const objective = m.objective_factor() != 0;
  out << "objective value = " << (f.best && objective ? exact_decimal(maximize ? -f.best->f : f.best->f) : "NA")
      << "\n";
  out << (maximize ? "certified upper bound = " : "certified lower bound = ")
      << (objective ? rounded_decimal(maximize ? -f.lower : f.lower, maximize ? FE_UPWARD : FE_DOWNWARD) : "NA")
      << "\n";
  out << "timeout = " << (cause == zeph_hcs::stop_cause::time_limit) << "\n";
  out << "ended within gap = " << (end == zeph_hcs::search_end::within_gap) << "\n";
  out << "search box restricted = " << entry(data, "search box restriced") << "\n";
  unsigned k = 0;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(zeph::ex_original)) continue;
    out << variable_label(m, j) << " = "
        << (f.best && k < f.best->x.size() ? problem_value(m, j, f.best->x[k]) : "NA") << "\n";
    ++k;
  }
  return out;
}

void unsearched_gams_report(std::ostream& out, zeph_hcs::stop_cause cause) {
  out << "model status = 14\n"
      << "solver status = " << solver_status(cause) << "\n"
      << "objective value = NA\n"
      << "certified lower bound = -inf\n"
      << "timeout = " << (cause == zeph_hcs::stop_cause::time_limit) << "\n"
      << "ended within gap = 0\n"
      << "search box restricted = 0\n";
}

}  // namespace zeph_rm
