// Box processing: ProcessBox, ProcessBox2 and the suboptimality test.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/same_bounds.hpp"
#include "platform/services/basic_split.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/run_limits.hpp"
#include "platform/strategy/comparison_hooks.hpp"
#include "quistor/relaxation_step.hpp"
#include "quistor/strategy_help.hpp"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Seconds of processor time one local optimization of +locopt may take
// where the engine solves in a copy of the process (a large model); a small
// model's solve is bounded by its iterations.
constexpr int longest_local_solve = 300;
// Seconds of processor time (on a large model, as above) and iterations one
// of the search's own local solves (seek_local_point) may take. A solve that converges needs far
// fewer iterations; one that does not (an optimizer wandering in
// restoration on complementarity rows) otherwise ran to the time limit, at
// a cost that depended on the machine's load.
constexpr int quick_local_solve = 2;
constexpr int quick_iterations = 300;
// Iterations of the local optimization after an improved point.
constexpr int most_iterations = 10000;

// One request to the engine: its service and entries live for one step.
class engine_request {
 public:
  engine_request(search_context& s, char const* service) : s_(s) { cd_.service(service); }

  engine_request& with(char const* name, zeph::basic_alltype value) {
    cd_.set(name, std::move(value));
    return *this;
  }
  // Answers the engine's code.
  int ask() {
    do_infer(s_.node, s_.engine, cd_, ans_, s_.stats);
    return ans_.code;
  }
  zeph::ie_return_type const& answer() const { return ans_; }

 private:
  search_context& s_;
  zeph::control_data cd_;
  zeph::ie_return_type ans_;
};

double global_fmin(search_context& s) {
  update_global_best_point(s.node, &s.graph, s.db, get_best_point(s.node));
  return s.node->global_info("fmin").nd();
}

// Lowers fbest to v when v is better, and lets the toolkit drop the boxes
// it condemns.
void update_fbest(search_context& s, double v) {
  if (s.fbest > v) {
    s.fbest = v;
    s.params.best_value = v;
    zeph_hcs::perform_purge(s.params, s.node, s.walker, s.graph, s.db);
  }
}

// A local optimization from x_start (the box's point when empty), given
// at most most_seconds of processor time and what is left of the time
// budget, what is left of the memory budget and iterations; true when it
// proposed a point that the engine proved. The cap counts processor time:
// in wall-clock time it ended solves early on a busy machine, and the run
// then took another course than on an idle one.
bool local_solve(search_context& s, int most_seconds, int iterations, std::vector<double> x_start = {}) {
  // A fraction of a second left is passed on as such.
  double const seconds = zeph_hcs::seconds_left(s.params);
  if (seconds <= 0.0) return false;
  if (x_start.empty())
    for (zeph::interval const& c : s.box.center) x_start.push_back(c.mid());
  engine_request locopt(s, zeph_im::qix_service::point_analyze);
  locopt.with("mthd", zeph::basic_alltype("locopt")).with("x_start", zeph::basic_alltype(x_start));
  locopt.with("maxtimereal", zeph::basic_alltype(seconds));
  locopt.with("maxtimecpu", zeph::basic_alltype(most_seconds));
  locopt.with("maxmemory", zeph::basic_alltype(zeph_hcs::megabytes_left(s.params)));
  locopt.with("iterma", zeph::basic_alltype(iterations));
  return locopt.ask() == 100;
}

// A better feasible point may have been found: lower fbest and let the
// toolkit drop the boxes it condemns. A local optimization from the box's
// point gets at most what is left of the time budget.
void update_best_value(search_context& s) {
  double v = global_fmin(s);
  if (s.params.strat.locopt && s.params.eval.hessian) {
    if (!(s.fbest > v)) return;
    if (local_solve(s, longest_local_solve, most_iterations)) v = std::min(v, global_fmin(s));
  }
  update_fbest(s, v);
}

// Analyses the box's point; answers the engine's code (100: the point is
// certainly feasible). always: a proof near the point is tried whatever the
// schedule of centre proofs.
int analyse_point(search_context& s, bool always = false) {
  engine_request analysis(s, zeph_im::qix_service::point_analyze);
  if (always) analysis.with("always_prove", zeph::basic_alltype(true));
  int const code = analysis.ask();
  s.box.center = s.engine.point;
  s.box.fv_center = s.engine.f;
  return code;
}

// The box's fate once its objective is enclosed again: the engine
// intersects the enclosure into the box's objective range, which
// propagation and the LP bounds narrowed over the box's feasible points, so
// an empty intersection proves that the box holds none. Such a box must go
// here: kept, its empty range would read as an unknown objective and hold
// the certified bound at -inf as a solution box. box_kept when neither that
// nor the best value finishes the box.
int after_objective_enclosure(search_context const& s) {
  if (s.node->infeasible) return box_infeasible;
  if (check_subopt(s.box.f, s.fbest)) return box_discarded;
  return box_kept;
}

// The monotonicity test of a certainly feasible box; box_kept unless it
// finished the box.
int monotonicity_step(search_context& s) {
  engine_request test(s, zeph_im::qix_service::monotonicity_test);
  int const code = test.with("gradfx", zeph::basic_alltype(s.box.gradient)).ask();
  if (code == 0) return box_eliminated;
  if (code == 1) {
    // The box was pruned to a face: its objective range changed.
    engine_request(s, zeph_im::qix_service::obj_feval).ask();
    s.box.f = s.engine.f;
    if (int const r = after_objective_enclosure(s); r != box_kept) return r;
    analyse_point(s);
    update_best_value(s);
  }
  return box_kept;
}

// A box whose objective lower bound lies further below the best value than
// the requested gap allows would hold the certified bound down as a
// solution box, however narrow its objective range: it is split on while
// any of its ranges can be cut, and its children's centred forms narrow
// with the square of their width.
bool short_of_gap(search_context const& s) {
  if (s.flat_objective) return false;
  zeph::work_node const& wn = *s.node;
  zeph::model const& m = **wn.model_handle;
  return s.params.strat.gap.short_of(zeph::objective_range(m, wn.ranges).inf(), s.fbest) &&
         zeph::splittable(m, wn.ranges);
}

// A box that a limit leaves unfinished stays in the graph as the steps so
// far narrowed it: its bounds are among those the search reports.
//
// The graph's copy of the box under work is read by nobody until the box
// is finished or left: the steps commit nothing in between, and each commit
// of a box renews its row of "search info" (enclosing its constraints
// again), which on a small model cost as much as a tenth of the search.
int keep_unfinished(search_context& s) {
  commit_deltas(s.node, s.walker, s.graph, s.db);
  return box_kept;
}

// The common end of both passes: commit, the size check, keep the split's
// choice of variable (the ranges it is made on stay as committed until then).
int finish_box(search_context& s, zeph::tristate_e feas) {
  commit_deltas(s.node, s.walker, s.graph, s.db);
  // With a flat objective every point of a certainly feasible box solves the
  // problem: the box is part of the solution set, whatever its size.
  if (feas == zeph::certainly_feasible && s.flat_objective) {
    record_solution_box(s.node, s.db, &s.graph, s.walker);
    return box_small;
  }
  if (!short_of_gap(s) && check_box_db_size(s.params, s.flat_objective, s.node, s.db, &s.graph, s.walker))
    return box_small;
  s.objgrads.set(s.node->node_id, zeph_im::smear_choice(**s.node->model_handle, s.node->ranges, s.box.gradient));
  return box_kept;
}

// Whether an original variable's range is unbounded on the box.
bool has_unbounded_variable(search_context const& s) {
  zeph::model const& m = **s.node->model_handle;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(zeph::ex_original)) continue;
    zeph::interval const& r = s.node->ranges.at(m.var(j)->node_num);
    if (std::isinf(r.inf()) || std::isinf(r.sup())) return true;
  }
  return false;
}

// Rounds on one box at most: each solves two LPs a variable.
constexpr int most_relaxation_rounds = 4;
// The passes whose boxes all get the LP bounds, whatever their back-off
// says. A short search then takes the same course as with the LPs on every
// box, and so do the first points a search certifies, which come from the
// centres of boxes the LPs narrowed and decide what it can drop later: on
// ex8_5_3, backing off from the second pass on left the search at a poor
// point for forty thousand passes, against three hundred so. Those first
// passes give up once the LPs failed on 32 boxes in a row: on the shared
// models the early failures come in runs of at most 20 where the LPs pay
// at all (ex6_2_14, ex14_1_2), and the models where they fail on every box
// (a chain of 100 variables, wall, ex14_1_8) spent the first passes on LPs
// that never paid.
constexpr int every_box_passes = 64;
constexpr unsigned forced_failures = 32;
// The boxes a round of LP bounds that paid nothing is worth, for each
// variable: the back-off may pass over up to that many boxes (beyond its own
// cap of 63) after failures in a row. A round solves up to two LPs a
// variable, each over rows for every constraint, while a box's own tests
// grow with the model alone: on a chain of 100 variables, where the LPs
// never pay, a round (68 LPs) cost as much as a dozen boxes, so that with
// the cap alone (a round every 64 boxes) the LPs and their relaxations
// took a fifth of a ten-second search (a fortieth with this).
constexpr unsigned boxes_per_variable_round = 16;

// What the LP bounds did on a box, for their back-off.
struct relaxation_outcome {
  bool ran = false;
  // relaxation_paid, or the box proved empty.
  bool paid = false;
  // Some range narrowed.
  bool moved = false;
};

// Propagation to a fixed point and the LP bounds over the box's linear
// relaxation, in turn, while a round narrows some range by a tenth:
// propagation carries the LP bounds through the rows, and the rows of a
// narrower box are tighter. A box the LPs' back-off passes over is
// propagated once. The centre of a narrowed box is analysed again (and
// proved whatever the back-off says when a local solve starts from it).
// box_kept, or box_discarded when either proved the box holds no feasible
// point better than the best one; lp tells what the LPs did.
int contract_by_relaxation(search_context& s, bool seek, relaxation_outcome& lp) {
  std::vector<zeph::interval> const start = s.node->ranges;
  zeph::model const& m = **s.node->model_handle;
  bool const due = (s.stats.it <= every_box_passes && s.relaxation_lps.failures_in_a_row() < forced_failures) ||
                   s.relaxation_lps.due();
  // The ranges a later round starts from; the first starts from start.
  std::vector<zeph::interval> later;
  for (int round = 0; round < most_relaxation_rounds && !zeph_hcs::limit_reached(s.params); ++round) {
    if (round > 0) later = s.node->ranges;
    std::vector<zeph::interval> const& before = round == 0 ? start : later;
    engine_request prop(s, zeph_im::qix_service::constraint_propagation);
    if (prop.with("full_prop", zeph::basic_alltype(true)).ask() == 1) return box_discarded;
    if (!due || zeph_hcs::limit_reached(s.params)) break;
    std::vector<zeph::interval> const propagated = s.node->ranges;
    lp.ran = true;
    if (!narrow_by_relaxation(s.params, s.node)) {
      lp.paid = true;
      return box_discarded;
    }
    lp.paid = lp.paid || relaxation_paid(m, propagated, s.node->ranges, s.fbest);
    lp.moved = lp.moved || !zeph::same_bounds(propagated, s.node->ranges);
    if (!narrowed_by_a_tenth(m, before, s.node->ranges)) break;
  }
  if (!zeph::same_bounds(start, s.node->ranges) && !zeph_hcs::limit_reached(s.params)) analyse_point(s, seek);
  return box_kept;
}

// Tells the LPs' back-off whether they paid on a box whose processing
// ended in result: beside what relaxation_paid sees, a narrowing too small
// for it pays when the tests after it finish the box (the objective's
// centred form over the narrower box lies above the best value).
void judge_relaxation(search_context& s, relaxation_outcome const& lp, int result) {
  if (!lp.ran) return;
  bool const finished = result == box_infeasible || result == box_discarded || result == box_eliminated;
  if (lp.paid || (lp.moved && finished))
    s.relaxation_lps.succeeded();
  else
    s.relaxation_lps.failed(boxes_per_variable_round * (**s.node->model_handle).number_of_variables());
}

// The levels the problem file gives its original variables, when every one
// lies in the box under work; empty otherwise.
std::vector<double> levels_in_box(search_context const& s) {
  zeph::model const& m = **s.node->model_handle;
  std::vector<double> const& levels = m.start_point();
  std::vector<double> x;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(zeph::ex_original)) continue;
    if (j >= levels.size() || !s.node->ranges.at(m.var(j)->node_num).contains(levels[j])) return {};
    x.push_back(levels[j]);
  }
  return x;
}

// A quick local solve from the box's point, on the schedule of
// local_point_schedule.hpp. The first one that finds the problem file's
// levels in its box starts from them instead: a file that sets them
// usually names a point near a solution, while the point of a box of free
// variables (0, or far out) is often where the functions have no value or
// no slope (wall: products and quotients of variables that are 0 there).
void seek_local_point(search_context& s) {
  std::vector<double> start;
  if (!s.levels_tried) {
    start = levels_in_box(s);
    s.levels_tried = !start.empty();
  }
  bool const proved = local_solve(s, quick_local_solve, quick_iterations, std::move(start));
  s.local_points.ran(proved);
  if (proved) update_fbest(s, global_fmin(s));
}

int tests_and_finish(search_context& s, zeph::tristate_e feas) {
  if (int const r = after_objective_enclosure(s); r != box_kept) return r;
  if (feas == zeph::certainly_feasible)
    if (int const r = monotonicity_step(s); r != box_kept) return r;
  return finish_box(s, feas);
}

}  // namespace

zeph::tristate_e feasibility_of(int cstr_feval_code) {
  switch (cstr_feval_code) {
    case 100: return zeph::certainly_feasible;
    case 1: return zeph::undetermined;
    case 0: return zeph::certainly_infeasible;
    default:
      throw zeph::api_exception(zeph::api_strategy_error, "Unknown return code from qix_engine, service cstr_feval");
  }
}

bool check_subopt(zeph::interval const& f, double const& fbest) {
  double const low = f.inf();
  return std::isnan(low) || low > fbest;
}

void split_chosen_box(search_context& s, std::vector<unsigned>& children) {
  do_basic_split(s.node, s.stats, s.objgrads);
  // The choice served this split; the children keep their own.
  s.objgrads.erase(s.node->node_id);
  zeph_hcs::perform_split(s.params, s.node, s.walker, s.graph, s.db);
  get_children_vector(s.walker, children);
  // A box no range of which can be cut any more is as small as the search
  // can make it: it becomes a solution box, never silently lost.
  if (children.empty()) record_solution_box(s.node, s.db, &s.graph, s.walker);
}

int ProcessBox(search_context& s, zeph::tristate_e feas_in, zeph::tristate_e& feas, bool& first) {
  int const cp = s.params.strat.cp;
  // A box with an unbounded side is propagated whatever the mode says:
  // splitting cannot make such a side finite, while the constraints (and
  // the best value) often give it finite bounds at once.
  bool const unbounded = has_unbounded_variable(s);
  bool const seek = s.params.eval.hessian && s.local_points.due(s.fbest < infinity, unbounded);
  // A box that a local solve starts from is propagated first: the solve
  // then starts from the centre of what is left, and searches only there.
  bool const propagate = (first ? cp != 0 : cp == 3 || cp == 4) || unbounded || seek;
  first = false;

  if (feas_in == zeph::certainly_feasible) {
    feas = zeph::certainly_feasible;
  } else {
    engine_request check(s, zeph_im::qix_service::cstr_feval);
    feas = feasibility_of(check.with("with_feas_check", zeph::basic_alltype(true)).ask());
    // The box's comparison hooks read these instead of enclosing them again.
    zeph::keep_constraint_enclosures(*s.node, s.engine.cstr_ranges);
  }
  if (check_box_infeas(s.params, s.node, s.db, &s.graph, s.walker)) return box_infeasible;

  if (analyse_point(s) == 100) update_best_value(s);
  // Each step below may take a good part of a second on a large model: once
  // a limit is reached they are left undone, and the box is kept as the
  // steps before narrowed it, bounded below by its objective range.
  if (zeph_hcs::limit_reached(s.params)) return keep_unfinished(s);

  // The relaxation's contraction propagates the box fully itself.
  if (propagate && !s.params.strat.linrel) {
    engine_request prop(s, zeph_im::qix_service::constraint_propagation);
    if (cp == 2 || cp == 4) prop.with("full_prop", zeph::basic_alltype(true));
    if (prop.ask() == 1) return box_discarded;
    // The centre of a box narrowed for a local solve is proved whatever
    // the back-off of centre proofs says: it is where the solve starts.
    if (prop.answer().information.sfind("box_changed").nb()) analyse_point(s, seek);
  }
  relaxation_outcome lp;
  if (s.params.strat.linrel && contract_by_relaxation(s, seek, lp) != box_kept) {
    judge_relaxation(s, lp, box_discarded);
    return box_discarded;
  }
  if (zeph_hcs::limit_reached(s.params)) return keep_unfinished(s);
  if (seek) seek_local_point(s);
  if (zeph_hcs::limit_reached(s.params)) return keep_unfinished(s);

  if (s.params.eval.gradient) {
    engine_request objective(s, zeph_im::qix_service::obj_fgeval);
    objective.with("grad_eval_mode", zeph::basic_alltype(s.params.eval.geval_mode))
        .with("with_centered_form", zeph::basic_alltype(true))
        .with("center", zeph::basic_alltype(s.box.center))
        .with("fv_center", zeph::basic_alltype(s.box.fv_center))
        .ask();
    s.box.gradient = s.engine.gradient;
  } else {
    // No gradient: the plain enclosure, and a gradient that tells nothing,
    // so that no monotonicity can be read from it.
    engine_request(s, zeph_im::qix_service::obj_feval).ask();
    s.box.gradient.assign(s.box.gradient.size(), zeph::interval(-infinity, infinity));
  }
  s.box.f = s.engine.f;
  int const result = tests_and_finish(s, feas);
  judge_relaxation(s, lp, result);
  return result;
}

int ProcessBox2(search_context& s, zeph::tristate_e feas) {
  int const order = s.params.eval.ho_cf;
  if (order < 2 && !s.params.eval.grad_hev_prod)
    throw zeph::api_exception(zeph::api_strategy_error,
                              "qix_engine: internal error. ProcessBox2 should be called only whengrad_hev_prod is "
                              "set or centered forms of order 2 are used");
  char const* const service = order == 2  ? zeph_im::qix_service::cent_form_update
                              : order > 2 ? zeph_im::qix_service::cent_form_update2
                                          : zeph_im::qix_service::cent_form_update0;
  engine_request update(s, service);
  update.with("center", zeph::basic_alltype(s.box.center))
      .with("fv_center", zeph::basic_alltype(s.box.fv_center))
      .with("f", zeph::basic_alltype(s.box.f))
      .with("gradfx", zeph::basic_alltype(s.box.gradient));
  if (order >= 2) update.with("hessfx", zeph::basic_alltype(s.box.hessian));
  update.ask();
  s.box.f = s.engine.f;
  if (order >= 2) s.box.gradient = s.engine.gradient;
  if (order > 2) s.box.hessian = s.engine.hessian;
  return tests_and_finish(s, feas);
}
