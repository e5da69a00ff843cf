// The solution report. Its format, line by line:
//
//   Solution report: <problem file>
//   Search: complete.
//     or  Search: stopped early (<cause>); <n> boxes left unexplored.
//         with <cause> "time limit", "memory limit", "interrupted" or
//         "pass limit" (zephos -passes).
//     or  Search: ended, enclosure within the requested gap; <n> boxes left unexplored.
//     or  Search: not run (main loop off); <n> boxes left unexplored.
//   (search_end.hpp decides which; the report file's status fields follow
//   the same decision.)
//   Best point: none certified feasible.
//     or  Best point:            then "  <name> = <value>" per original
//         variable and "  objective value: <value>"; when the equalities
//         were proved to hold near the point rather than at it, the line
//         "  equalities: hold exactly at a point within <d> of this one in
//         each variable (proved; the value bounds the objective there)"
//   Global minimum (or maximum): certified enclosure [<low>, <high>]
//     or  Global minimum: certified lower bound <low>; no feasible point was certified.
//     or  No feasible point exists: the whole box was proved infeasible.
//   Requested gap not met: <k> solution boxes, too small to split further, hold the bound at <low>.
//     (only after a complete search whose enclosure is wider than the gap)
//   Solution boxes: <k>
//     when k > 1: "  hull of all <k> boxes: objective in [<low>, <high>]"
//                 and "    <name> in [<low>, <high>]" per original variable;
//     then the first (at most 10) boxes, most promising first (least lower
//     bound of the objective in minimization sense, ties by node number):
//                 "  box <i> (node <id>): objective in [<low>, <high>]"
//                 and "    <name> in [<low>, <high>]"
//     when more: "  <k - 10> more boxes not listed; all lie in the hull above."
//   Unexplored boxes: <n>, least objective lower bound <low>   (when any)
//
// A model without objective (Solve ... using CNS) has "Feasible point:" in
// place of "Best point:", no objective value, "No objective: a feasible
// point is certified." (or "... no feasible point was certified.") in place
// of the optimum's line, and no objective ranges in its box lines nor in
// the line of unexplored boxes.
//
// A file whose limit came before its search began (while it was read, or
// while the search was set up) gets two lines instead:
//
//   Solution report: <problem file>
//   Search: stopped early (<cause>) before it began; nothing is certified.
//
// Values are in the model's own sense: for a maximization the objective
// values are negated back and the enclosure is one of the maximum. Bounds
// are printed with 10 significant digits rounded outward; the best point and
// its objective value with 17, which read back to the very doubles, so that a
// certified point can be checked again bit for bit (a variable carried as an
// offset from an anchor, whose value need not be a double, with every digit
// of its value: problem_values.hpp). A box whose objective
// range is empty has no enclosure to show: its range prints as [-inf, inf],
// as the lower bound of the report counts it.

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/c_numbers.hpp"
#include "platform/services/point_records.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/problem_values.hpp"
#include "platform/services/report_modules.hpp"
#include "platform/services/run_limits.hpp"
#include "platform/services/search_end.hpp"
#include "platform/services/solution_findings.hpp"

namespace zeph_rm {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();


// An empty range proves nothing about the box.
zeph::interval known_range(zeph::interval const& r) { return r.is_empty() ? zeph::interval(-infinity, infinity) : r; }

std::string enclosure(zeph::interval const& r) {
  zeph::interval const k = known_range(r);
  return "[" + rounded_decimal(k.inf(), FE_DOWNWARD) + ", " + rounded_decimal(k.sup(), FE_UPWARD) + "]";
}

// From minimization sense to the model's sense.
zeph::interval in_sense(zeph::interval const& r, bool maximize) { return maximize ? -r : r; }

void write_search_state(std::ostream& out, zeph_hcs::solution_findings const& f, zeph_hcs::problem_session const& s) {
  zeph_hcs::search_end const end = zeph_hcs::end_of_search(s, f);
  if (end == zeph_hcs::search_end::complete) {
    out << "Search: complete.\n";
    return;
  }
  out << "Search: "
      << (end == zeph_hcs::search_end::stopped
              ? std::string("stopped early (") + zeph_hcs::stop_cause_words(s.stopped_by) + ")"
          : end == zeph_hcs::search_end::within_gap ? std::string("ended, enclosure within the requested gap")
                                                    : std::string("not run (main loop off)"))
      << "; " << f.unexplored.size() << " boxes left unexplored.\n";
}

// A model without objective (m.objective_factor() == 0) has no best point,
// no optimum and no objective ranges to show: its report speaks of a
// feasible point and of boxes only.
bool has_objective(zeph::model const& m) { return m.objective_factor() != 0; }

void write_best_point(std::ostream& out, zeph_hcs::solution_findings const& f, zeph::model const& m, bool maximize) {
  char const* const title = has_objective(m) ? "Best point:" : "Feasible point:";
  if (!f.best) {
    out << title << " none certified feasible.\n";
    return;
  }
  out << title << "\n";
  unsigned k = 0;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(zeph::ex_original)) continue;
    if (k < f.best->x.size()) out << "  " << variable_label(m, j) << " = " << problem_value(m, j, f.best->x[k]) << "\n";
    ++k;
  }
  if (has_objective(m)) out << "  objective value: " << exact_decimal(maximize ? -f.best->f : f.best->f) << "\n";
  if (f.best->within > 0.0)
    out << "  equalities: hold exactly at a point within " << rounded_decimal(f.best->within, FE_UPWARD)
        << " of this one in each variable (proved; the value bounds the objective there)\n";
}

// A complete search whose enclosure is still wider than the requested gap:
// the boxes it could not split any further (at the width where their
// objective enclosure no longer narrows) hold the lower bound down.
void write_gap_not_met(std::ostream& out, zeph_hcs::solution_findings const& f, zeph_hcs::problem_session const& s,
                       bool maximize) {
  if (!f.best || !has_objective(*s.problem) || s.requested_gap.exhaustive()) return;
  if (zeph_hcs::end_of_search(s, f) != zeph_hcs::search_end::complete) return;
  if (s.requested_gap.met_by(f.lower, f.best->f)) return;
  double const bound = maximize ? -f.lower : f.lower;
  out << "Requested gap not met: " << s.solutions.size()
      << " solution boxes, too small to split further, hold the bound at "
      << rounded_decimal(bound, maximize ? FE_UPWARD : FE_DOWNWARD) << ".\n";
}

void write_optimum(std::ostream& out, zeph_hcs::solution_findings const& f, zeph::model const& m, bool maximize) {
  char const* const which = maximize ? "Global maximum" : "Global minimum";
  if (!has_objective(m) && f.lower != infinity) {
    out << "No objective: " << (f.best ? "a feasible point is certified.\n" : "no feasible point was certified.\n");
  } else if (f.best) {
    out << which << ": certified enclosure " << enclosure(in_sense(zeph::interval(f.lower, f.best->f), maximize))
        << "\n";
  } else if (f.lower == infinity) {
    out << "No feasible point exists: the whole box was proved infeasible.\n";
  } else {
    double const bound = maximize ? -f.lower : f.lower;
    out << which << ": certified " << (maximize ? "upper bound " : "lower bound ")
        << rounded_decimal(bound, maximize ? FE_UPWARD : FE_DOWNWARD) << "; no feasible point was certified.\n";
  }
}

// A search that cannot separate the minimizers of an equality-constrained
// problem leaves thousands of tiny boxes; listing them all buries the
// answer, so only the most promising are shown and the hull stands for the
// rest.
constexpr std::size_t listed_solution_boxes = 10;

void write_box(std::ostream& out, std::string const& title, zeph::interval const& objective,
               std::vector<zeph::interval> const& variables, zeph::model const& m, bool maximize) {
  out << "  " << title;
  if (has_objective(m)) out << ": objective in " << enclosure(in_sense(objective, maximize));
  out << "\n";
  unsigned k = 0;
  for (unsigned j = 0; j < m.number_of_variables() && k < variables.size(); ++j)
    if (m.var(j)->is(zeph::ex_original))
      out << "    " << variable_label(m, j) << " in " << enclosure(problem_range(m, j, variables[k++])) << "\n";
}

// The smallest box holding every solution box, with the hull of their
// objective ranges.
zeph_hcs::solution_box hull_of(std::vector<zeph_hcs::solution_box> const& boxes) {
  zeph_hcs::solution_box h = boxes.front();
  h.objective = known_range(h.objective);
  for (zeph_hcs::solution_box const& b : boxes) {
    h.objective.hullwith(known_range(b.objective));
    h.variables.resize(std::max(h.variables.size(), b.variables.size()), zeph::interval::empty());
    for (std::size_t k = 0; k < b.variables.size(); ++k) h.variables[k].hullwith(b.variables[k]);
  }
  return h;
}

// Least objective lower bound first; an unknown bound promises anything and
// comes first. Ties go by node number, so the order never depends on how the
// boxes were recorded.
std::vector<zeph_hcs::solution_box const*> most_promising_first(std::vector<zeph_hcs::solution_box> const& boxes) {
  std::vector<zeph_hcs::solution_box const*> order;
  for (zeph_hcs::solution_box const& b : boxes) order.push_back(&b);
  auto key = [](zeph_hcs::solution_box const* b) {
    double const low = b->objective.inf();
    return std::make_pair(std::isnan(low) ? -infinity : low, b->node_id);
  };
  std::sort(order.begin(), order.end(), [&](auto const* a, auto const* b) { return key(a) < key(b); });
  return order;
}

void write_solution_boxes(std::ostream& out, zeph_hcs::problem_session const& s, bool maximize) {
  zeph::model const& m = *s.problem;
  std::size_t const count = s.solutions.size();
  out << "Solution boxes: " << count << "\n";
  if (count == 0) return;
  if (count > 1) {
    zeph_hcs::solution_box const h = hull_of(s.solutions);
    write_box(out, "hull of all " + std::to_string(count) + " boxes", h.objective, h.variables, m, maximize);
  }
  std::vector<zeph_hcs::solution_box const*> const order = most_promising_first(s.solutions);
  std::size_t const shown = std::min(count, listed_solution_boxes);
  for (std::size_t i = 0; i < shown; ++i)
    write_box(out, "box " + std::to_string(i + 1) + " (node " + std::to_string(order[i]->node_id) + ")",
              order[i]->objective, order[i]->variables, m, maximize);
  if (count > shown) out << "  " << count - shown << " more boxes not listed; all lie in the hull above.\n";
}

void write_unexplored(std::ostream& out, zeph_hcs::solution_findings const& f, zeph::model const& m, bool maximize) {
  if (f.unexplored.empty()) return;
  double low = infinity;
  for (zeph::search_graph_node const* n : f.unexplored) {
    double const l = zeph::objective_range(m, n->ranges).inf();
    low = std::fmin(low, std::isnan(l) ? -infinity : l);
  }
  out << "Unexplored boxes: " << f.unexplored.size();
  if (!has_objective(m)) {
    out << "\n";
    return;
  }
  out << ", "
      << (maximize ? "greatest objective upper bound " : "least objective lower bound ")
      << rounded_decimal(maximize ? -low : low, maximize ? FE_UPWARD : FE_DOWNWARD) << "\n";
}

}  // namespace

solution_report::solution_report(gptr<zeph::work_node> const& node, gptr<kelp::database> const& db)
    : report_module("Solution Report", node, db, false) {}

std::ostream& solution_report::print(zeph::control_data const&, std::ostream& out) const {
  zeph::work_node const& node = **wnode;
  zeph_hcs::problem_session const& s =
      zeph_hcs::problem_session::of(database != nullptr ? database->get_local_copy() : nullptr);
  zeph::model const& m = *s.problem;
  bool const maximize = m.objective_sense() == zeph::model::sense::maximize;
  zeph_hcs::solution_findings const f = zeph_hcs::gather_findings(s, node);
  out << "Solution report: " << s.source << "\n";
  write_search_state(out, f, s);
  write_best_point(out, f, m, maximize);
  write_optimum(out, f, m, maximize);
  write_gap_not_met(out, f, s, maximize);
  write_solution_boxes(out, s, maximize);
  write_unexplored(out, f, m, maximize);
  return out;
}

void unsearched_solution_report(std::ostream& out, std::string const& source, zeph_hcs::stop_cause cause) {
  out << "Solution report: " << source << "\n"
      << "Search: stopped early (" << zeph_hcs::stop_cause_words(cause) << ") before it began; nothing is certified.\n";
}

}  // namespace zeph_rm
