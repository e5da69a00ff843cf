// "point_analyze": encloses the objective at one point of the box (its
// centre or a local optimum) and proposes the point when it is certainly
// feasible and can improve on the best value known.

#include <algorithm>
#include <optional>
#include <string>

#include "api/delta_table.hpp"
#include "api/evaluators/constraint_enclosures.hpp"
#include "api/work_node.hpp"
#include "platform/services/basic_split.hpp"
#include "platform/services/epigraph_value.hpp"
#include "platform/services/ipopt_engine.hpp"
#include "platform/services/point_verification.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_eval_inputs.hpp"

namespace zeph_im {

namespace {

// No local optimization runs longer than this many seconds.
constexpr int longest_local_optimization = 300;
// Nor more iterations than this, unless the caller asks for fewer.
constexpr int longest_iterations = 10000;

// How long one local optimization may run: wall-clock seconds (what is left
// of the caller's time) and seconds of processor time (the caller's cap on
// the solve).
struct solve_time {
  double seconds;
  double processor_seconds;
};

// The local optimum from start, or nothing when none was found within the
// given time, MB (beyond the program's own memory) and iterations.
std::optional<std::vector<double>> local_optimum(std::unique_ptr<zeph::work_node> node,
                                  std::vector<double> const& start, int n, solve_time time, double megabytes,
                                  int iterations) {
  ptr<zeph::work_node> handle(*node);
  ipopt_engine optimizer(handle);
  optimizer.create_nlp();
  zeph::control_data request;
  request.service("solve");
  request.set("x_start", zeph::basic_alltype(start));
  request.set("global", zeph::basic_alltype(false));
  request.set("iterma", zeph::basic_alltype(iterations));
  request.set("maxtimereal", zeph::basic_alltype(time.seconds));
  request.set("maxtimecpu", zeph::basic_alltype(time.processor_seconds));
  request.set("maxmemory", zeph::basic_alltype(megabytes));
  request.set("provide Hessian", zeph::basic_alltype(true));
  const zeph::ie_return_type result = optimizer.infer(request);
  zeph::basic_alltype const& x = result.information.sfind("x");
  if (x.empty()) return std::nullopt;
  if (x.kind() != zeph::alltype_double_vector || x.d().size() != static_cast<std::size_t>(n))
    qix_input::fail("point_analyze(): cannot retrieve result point from locopt!");
  return x.d();
}

bool has_equality(zeph::model const& m) {
  for (zeph::model::walker const& c : zeph::problem_constraints(m))
    if (c->bounds.inf() == c->bounds.sup()) return true;
  return false;
}

// How close to a bound of the model a local optimum's coordinate counts as
// on it, and how far inside the bound the second solve holds it, both
// relative to the bound's size.
constexpr double on_bound = 1e-5;
constexpr double off_bound = 1e-6;

// The ranges of node with each original variable that x (a local optimum)
// holds on a bound of the model moved off that bound; none when x holds
// none there or no range has room. On a degenerate vertex (a flow that
// vanishes, a quality at its bound) the equalities' Jacobian in the
// variables off their bounds is singular, and no box around the point can
// be proved to hold a solution of them; a little inside those bounds the
// same rows usually meet regularly.
std::optional<std::vector<zeph::interval>> off_bound_ranges(zeph::model const& m, zeph::work_node const& node,
                                                            std::vector<double> const& x) {
  std::vector<zeph::interval> ranges = node.ranges;
  bool moved = false;
  for (unsigned i = 0; i < x.size(); ++i) {
    zeph::interval const& b = m.var(i)->bounds;
    zeph::interval& r = ranges[m.var(i)->node_num];
    double const lo = b.inf() + off_bound * std::fmax(1.0, std::fabs(b.inf()));
    double const hi = b.sup() - off_bound * std::fmax(1.0, std::fabs(b.sup()));
    if (std::fabs(x[i] - b.inf()) <= on_bound * (1.0 + std::fabs(b.inf())) && lo < r.sup()) {
      r = zeph::interval(std::fmax(r.inf(), lo), r.sup());
      moved = true;
    } else if (std::fabs(x[i] - b.sup()) <= on_bound * (1.0 + std::fabs(b.sup())) && hi > r.inf()) {
      r = zeph::interval(r.inf(), std::fmin(r.sup(), hi));
      moved = true;
    }
  }
  if (!moved) return std::nullopt;
  return ranges;
}

}  // namespace

void qix_engine::point_analyze(zeph::control_data const& data, zeph::ie_return_type& answer) {
  std::string method;
  data.assign("mthd", method, std::string("center"));
  bool with_gradient = false;
  data.assign("with_gradeval", with_gradient, false);
  const box_type x = original_box();
  if (method == "center") {
    // An unbounded side must not make the point infinite or huge.
    for (int i = 0; i < n; ++i) point[i] = interval(moderate_point(x[i]));
  } else if (method == "locopt") {
    std::vector<double> const* start = nullptr;
    data.assign("x_start", start);
    // What is left of the caller's time budget bounds the optimization, to
    // the fraction of a second, and the caller's cap its processor time.
    auto const within = [](double seconds) {
      return std::clamp(seconds, 0.001, static_cast<double>(longest_local_optimization));
    };
    double const seconds = within(time_entry(data, longest_local_optimization));
    solve_time const time{seconds, within(processor_time_entry(data, seconds))};
    int iterations = 0;
    data.assign("iterma", iterations, longest_iterations);
    iterations = std::clamp(iterations, 1, longest_iterations);
    double const megabytes = memory_entry(data);
    const auto e = local_optimum(scratch_node(), *start, n, time, megabytes, iterations);
    if (!e) {
      answer.state = "no point is returned by locopt";
      answer.code = 3;
      return;
    }
    // A local optimum on bounds of the model that no proof reaches: the
    // same search once more, held a little inside those bounds (unless its
    // value could not improve on the best one).
    if (analyse_optimum(*e, with_gradient, answer) || answer.code == 2) return;
    std::unique_ptr<zeph::work_node> inside = scratch_node();
    std::optional<box_type> const ranges = off_bound_ranges(*model, *inside, *e);
    if (!ranges) return;
    inside->ranges = *ranges;
    if (const auto f = local_optimum(std::move(inside), *e, n, time, megabytes, iterations))
      analyse_optimum(*f, with_gradient, answer);
    return;
  } else {
    qix_input::fail("point_analyze(): unknown method!");
  }
  bool always = false;
  data.assign("always_prove", always, false);
  analyse_point(always, with_gradient, answer);
}

bool qix_engine::analyse_optimum(std::vector<double> const& x, bool with_gradient, zeph::ie_return_type& answer) {
  for (int i = 0; i < n; ++i) point[i] = interval(x[i], x[i]);
  return analyse_point(true, with_gradient, answer);
}

bool qix_engine::analyse_point(bool always, bool with_gradient, zeph::ie_return_type& answer) {
  for (int i = 0; i < n; ++i) point[i].intersectwith(model->var(i)->bounds);

  if (with_gradient) gradient.assign(n, interval(0.0));
  if (objective_factor() == 0.0) {
    f = interval(0.0);
  } else if (with_gradient) {
    f = value_and_gradient(point, gradient);
  } else {
    // Through the kept walk of the objective: its flat order costs less
    // than a recursive walk of the whole graph, with the same enclosure.
    f = zeph::root_enclosures(*model, {model->objective()}, point).front() * objective_factor();
    ++nfev;
  }

  const double fmin = bound_node().global_info("fmin").nd();
  return own_test(fmin, answer) || certified_nearby(fmin, always, answer);
}

bool qix_engine::own_test(double fmin, zeph::ie_return_type& answer) {
  if (!(f.hi < fmin)) {
    answer.state = "point certainly does not give a better value than fmax (feasibility not checked)";
    answer.code = 2;
    return false;
  }
  // The point's own evaluation may reach a place where a function has no
  // value (log at 0 gives -inf, not an empty range): no such point is
  // certified. Asked only of a point that could improve on fmin.
  reach worst = objective_factor() != 0.0 ? objective_reach(point) : reach::smooth;
  if (m > 0) {
    cstr_ranges = constraint_ranges(point, &worst);
    ++ncev;
    zeph::tristate_e t = feasibility(cstr_ranges);
    if (worst == reach::undefined && t == zeph::certainly_feasible) t = zeph::undetermined;
    switch (t) {
      case zeph::certainly_infeasible:
        answer.state = "point is certainly infeasible";
        answer.code = 0;
        return false;
      case zeph::undetermined:
        answer.state = "point feasibility is undetermined";
        answer.code = 1;
        return false;
      case zeph::certainly_feasible: break;
    }
  }
  if (worst == reach::undefined) {
    answer.state = "point feasibility is undetermined";
    answer.code = 1;
    return false;
  }
  std::vector<double> mids(n);
  for (int i = 0; i < n; ++i) mids[i] = point[i].mid();
  record_point(zeph::certified_point{mids, f.hi, 0.0}, answer);
  answer.state = "point is certainly feasible";
  return true;
}

// The point test above proves no point on an equality (its enclosure at a
// point never lies within the equality's bounds) and no point of an
// epigraph objective whose variable sits at the box centre: the platform's
// verification proves a point near this one instead (Newton steps and a
// Krawczyk box for the equalities, the objective variable at the least
// value its rows allow), and that point is proposed. The point test's own
// answer stands when this proves nothing better.
bool qix_engine::certified_nearby(double fmin, bool always, zeph::ie_return_type& answer) {
  // A point that cannot improve on fmin by its objective is tried again
  // only where the objective variable is set from the other variables.
  // Otherwise, without equalities, only a local optimum (or a point asked
  // for always) is: it lies on its active inequalities (or beyond them by
  // the optimizer's tolerance), where a move inward mends it, while a box
  // centre seldom lies that close to one (and the search meets thousands).
  bool const epigraph = zeph::objective_variable(*model).has_value();
  if (answer.code == 2 && !epigraph) return false;
  bool const equalities = has_equality(*model);
  if (!epigraph && !equalities && !always) return false;
  // A proof on equalities from a box centre follows the back-off schedule;
  // one from a local optimum is always tried.
  bool const scheduled = !always && equalities;
  if (scheduled && !centre_proofs.due()) return false;
  std::vector<double> mids;
  for (int i = 0; i < n; ++i)
    if (model->var(i)->is(zeph::ex_original)) mids.push_back(point[i].mid());
  std::optional<zeph::certified_point> const c = zeph::certified_near(*model, mids, fmin);
  if (!c || !(c->value < fmin)) {
    if (scheduled) centre_proofs.failed();
    return false;
  }
  if (scheduled) centre_proofs.succeeded();
  record_point(*c, answer);
  answer.state = "a point near it is certainly feasible";
  return true;
}

void qix_engine::record_point(zeph::certified_point const& c, zeph::ie_return_type& answer) {
  zeph::dbt_row row;
  row.add("x", c.x);
  row.add("f", c.value);
  row.add("feasible", true);
  row.add("best", true);
  row.add("verified", true);
  row.add("within", c.within);
  row.add("global", true);
  row.add("class", 0u);
  zeph::point_delta d(row);
  answer += {&d, 1.0};
  answer.code = 100;
}

}  // namespace zeph_im
