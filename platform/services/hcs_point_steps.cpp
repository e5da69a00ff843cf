// The toolkit's point steps: sampling, local optimization and recording
// points with their verification.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include "api/delta_table.hpp"
#include "api/exceptions.hpp"
#include "api/ie_return_type.hpp"
#include "api/kelp_dbt_row.hpp"
#include "api/work_node.hpp"
#include "platform/core/global_info.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/epigraph_value.hpp"
#include "platform/services/hcs_plugins.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/ipopt_engine.hpp"
#include "platform/services/point_records.hpp"
#include "platform/services/point_verification.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/run_limits.hpp"

namespace zeph_hcs {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// A sampled or optimized point counts as a candidate when every constraint
// holds to this relative tolerance (Ipopt's own is 1e-4); only
// verification makes it count.
constexpr double feasibility_tolerance = 1e-5;
// Seconds of processor time one local optimization of a large model (solved
// in a copy of the process) may take; a small model's is bounded by its
// iterations. Counted in wall-clock time, the cap ended solves early on a
// busy machine only, and the search then went on from other points.
constexpr double most_lopt_seconds = 20.0;

// What is left of the time limit, which ends a local optimization in
// wall-clock time. A fraction of a second is passed on as such: rounded up
// to a whole second, the optimization could end a second past the limit.
double lopt_seconds(hcs_parameters const& params) {
  constexpr double least = 0.001;  // 0 would mean no limit
  return std::max(seconds_left(params), least);
}

std::vector<unsigned> original_variables(zeph::model const& m) {
  std::vector<unsigned> v;
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(zeph::ex_original)) v.push_back(j);
  return v;
}

// Evaluates objective and constraints of a problem at points in double.
class point_judge {
 public:
  explicit point_judge(zeph::model const& m)
      : m_(m), originals_(original_variables(m)), constraints_(zeph::problem_constraints(m)),
        has_objective_(m.objective_factor() != 0 && !m.objective().empty()), eval_(m, roots()) {}

  // The objective value (minimization sense) when x (by original index)
  // satisfies the constraints to the tolerance; none otherwise. The
  // objective variable of an epigraph objective is first set to the least
  // value its rows allow: the rest of x is what a point is judged by.
  std::optional<double> value(std::vector<double>& x, std::vector<zeph::interval> const& ranges) {
    x = zeph::with_least_epigraph_value(m_, x);
    std::vector<double> all(m_.number_of_variables());
    for (unsigned j = 0; j < all.size(); ++j) all[j] = range_in(ranges, m_, m_.var(j)->node_num).mid();
    for (std::size_t k = 0; k < originals_.size(); ++k) all[originals_[k]] = x[k];
    if (!eval_.evaluate(all)) return std::nullopt;
    std::size_t const first = has_objective_ ? 1 : 0;
    for (std::size_t c = 0; c < constraints_.size(); ++c) {
      double const v = eval_.value(first + c);
      zeph::interval const& b = constraints_[c]->bounds;
      if (!(v >= b.inf() - feasibility_tolerance * (1.0 + std::fabs(b.inf())) &&
            v <= b.sup() + feasibility_tolerance * (1.0 + std::fabs(b.sup()))))
        return std::nullopt;
    }
    return has_objective_ ? m_.objective_factor() * eval_.value(0) : 0.0;
  }

  std::vector<unsigned> const& originals() const { return originals_; }

 private:
  std::vector<zeph::model::walker> roots() const {
    std::vector<zeph::model::walker> r;
    if (has_objective_) r.push_back(m_.objective());
    r.insert(r.end(), constraints_.begin(), constraints_.end());
    return r;
  }

  zeph::model const& m_;
  std::vector<unsigned> originals_;
  std::vector<zeph::model::walker> constraints_;
  bool has_objective_;
  zeph::double_evaluator eval_;
};

double uniform() { return static_cast<double>(random()) / 2147483647.0; }

// A finite window of a range: unbounded sides are cut at a thousand units
// from its midpoint.
std::pair<double, double> window(zeph::interval const& r) {
  double const mid = r.mid();
  return {std::fmax(r.inf(), mid - 1e3), std::fmin(r.sup(), mid + 1e3)};
}

std::vector<double> midpoint(zeph::work_node const& wn, std::vector<unsigned> const& originals) {
  zeph::model const& m = model_of(wn);
  std::vector<double> x;
  for (unsigned j : originals) x.push_back(wn.ranges.at(m.var(j)->node_num).mid());
  return x;
}

std::vector<double> random_point(zeph::work_node const& wn, std::vector<unsigned> const& originals) {
  zeph::model const& m = model_of(wn);
  std::vector<double> x;
  for (unsigned j : originals) {
    auto const [lo, hi] = window(wn.ranges.at(m.var(j)->node_num));
    x.push_back(std::fmin(hi, lo + uniform() * (hi - lo)));
  }
  return x;
}

// The start point and the known optima of the model that lie in the box,
// by original index.
std::vector<std::vector<double>> given_points(zeph::work_node const& wn, std::vector<unsigned> const& originals) {
  zeph::model const& m = model_of(wn);
  std::vector<std::vector<double>> points;
  auto take = [&](std::vector<double> const& by_variable) {
    std::vector<double> x;
    for (unsigned j : originals) {
      if (j >= by_variable.size() || !wn.ranges.at(m.var(j)->node_num).contains(by_variable[j])) return;
      x.push_back(by_variable[j]);
    }
    points.push_back(std::move(x));
  };
  take(m.start_point());
  for (auto const& [key, point] : m.known_optima()) take(point);
  return points;
}

// Whether a point of double value v may improve on the best verified value:
// one that cannot improve by more than rounding is not worth recording.
bool improves(double v, double best) {
  return !(best < infinity) || v < best - 1e-9 * std::fmax(1.0, std::fabs(best));
}

// x becomes the candidate.
void take_candidate(step_memory& mem, std::vector<double> const& x, double value) {
  mem.candidate = x;
  mem.candidate_value = value;
}

// Records in the table "point" the point certified near some candidate, or
// the candidate x itself, unverified, with its double value value; a
// verified value below "fmin" becomes it.
void record_point(zeph::work_node& wn, std::optional<zeph::certified_point> const& certified,
                  std::vector<double> const& x, double value) {
  zeph::dbt_row row;
  row.add("x", certified ? certified->x : x);
  row.add("f", certified ? certified->value : value);
  row.add("feasible", true);
  row.add("best", true);
  row.add("verified", certified.has_value());
  row.add("within", certified ? certified->within : 0.0);
  row.add("global", true);
  row.add("class", 0u);
  zeph::point_delta d(row);
  zeph::ie_return_type answer;
  answer += {&d, 1.0};
  for (unsigned long long const id : answer.get(wn, -infinity)) wn += id;
  if (certified && certified->value < best_verified_value(wn))
    zeph::write_global_info(**wn.dbase, "fmin", zeph::basic_alltype(certified->value));
}

// Stores the point certified near x, or x itself as an unverified
// candidate of double value value.
void store_point(zeph::work_node& wn, std::vector<double> const& x, double value) {
  record_point(wn, zeph::certified_near(model_of(wn), x), x, value);
}

// Ipopt from start, within the box or the problem's bounds, with the
// problem's kept optimizer, within what is left of the time and memory
// budgets.
std::optional<std::vector<double>> local_optimum(zeph::work_node& wn, std::vector<double> const& start, bool global,
                                                 hcs_parameters const& params, bool exact_hessian = true) {
  ptr<zeph::work_node> handle(wn);
  std::unique_ptr<zeph::inference_engine>& kept = session_of(wn).steps.local_optimizer;
  if (!kept)
    kept = std::make_unique<zeph_im::ipopt_engine>(handle);
  else
    kept->update_engine(handle);
  zeph::inference_engine& optimizer = *kept;
  zeph::control_data request;
  request.service("solve");
  request.set("x_start", zeph::basic_alltype(start));
  request.set("global", zeph::basic_alltype(global));
  request.set("iterma", zeph::basic_alltype(3000));
  request.set("maxtimereal", zeph::basic_alltype(lopt_seconds(params)));
  request.set("maxtimecpu", zeph::basic_alltype(most_lopt_seconds));
  request.set("maxmemory", zeph::basic_alltype(megabytes_left(params)));
  request.set("provide Hessian", zeph::basic_alltype(exact_hessian));
  zeph::ie_return_type const result = optimizer.infer(request);
  zeph::basic_alltype const& x = result.information.sfind("x");
  if (x.kind() != zeph::alltype_double_vector || x.d().size() != start.size()) return std::nullopt;
  return x.d();
}

// The registered chooser probes the problem once on the box at hand (which
// its propagation may narrow) and answers with the recommended set-up; 0
// when none is registered, every set-up is excluded or the chooser fails:
// the choice only steers a heuristic, so the search goes on without it.
int recommended_setup(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  try {
    std::unique_ptr<zeph::inference_engine> chooser = make_engine(lopt_chooser_engine, node);
    if (!chooser) return 0;
    zeph::control_data request;
    request.service("choose");
    request.set("weight_sc", zeph::basic_alltype(params.setting_59));
    request.set("weight_fmin", zeph::basic_alltype(params.setting_60));
    request.set("exclude_solvers", zeph::basic_alltype(params.setting_58));
    zeph::ie_return_type const answer = chooser->infer(request);
    return answer.code == 0 ? answer.information.sfind("choice").nn() : 0;
  } catch (zeph::api_exception const& e) {
    std::cerr << lopt_chooser_engine << " failed (" << e.what()
              << "); local optimization uses exact second derivatives" << std::endl;
    return 0;
  }
}

// The problem's local optimizer set-up, chosen on its first use.
int lopt_setup(hcs_parameters const& params, gptr<zeph::work_node>& node, step_memory& mem) {
  if (mem.lopt_setup == 0) {
    int choice = params.setting_61;
    if (choice != 1 && choice != 2) choice = recommended_setup(params, node);
    mem.lopt_setup = choice == 2 ? 2 : 1;
  }
  return mem.lopt_setup;
}

// The start of a local optimization as hcs_mode_b says.
std::vector<double> lopt_start(hcs_parameters const& params, zeph::work_node const& wn, step_memory& mem,
                               std::vector<unsigned> const& originals) {
  count_on_box(mem, wn.node_id);
  switch (params.hcs_mode_b) {
    case 1: return random_point(wn, originals);
    case 2: return mem.candidate.empty() ? midpoint(wn, originals) : mem.candidate;
    case 3: {
      auto const best = zeph::best_feasible_point(zeph::read_points(**wn.dbase), true);
      if (best && best->x.size() == originals.size()) return best->x;
      return midpoint(wn, originals);
    }
    default: return mem.lopt_calls++ == 0 ? midpoint(wn, originals) : random_point(wn, originals);
  }
}

}  // namespace

void heuristic_glopt(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  zeph::work_node& wn = *node;
  step_memory& mem = session_of(wn).steps;
  point_judge judge(model_of(wn));
  std::vector<double> best;
  double best_value = infinity;
  auto consider = [&](std::vector<double> x) {
    std::optional<double> const v = judge.value(x, wn.ranges);
    if (v && *v < best_value) best = x, best_value = *v;
  };
  // The points the problem file gives (its levels and known optima) first,
  // when they lie in the box.
  for (std::vector<double> const& given : given_points(wn, judge.originals())) consider(given);
  int const samples = 1 + 4 * std::max(1, params.hcs_count_c);
  for (int i = 0; i < samples && !stop_requested(params); ++i)
    consider(i == 0 ? midpoint(wn, judge.originals()) : random_point(wn, judge.originals()));
  if (best.empty() || !improves(best_value, best_verified_value(wn))) return;
  take_candidate(mem, best, best_value);
  store_point(wn, best, best_value);
}

bool local_optimization(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  zeph::work_node& wn = *node;
  step_memory& mem = session_of(wn).steps;
  mem.last_lopt_end.reset();
  if (stop_requested(params)) return false;
  bool const exact_hessian = lopt_setup(params, node, mem) == 1;
  point_judge judge(model_of(wn));
  std::vector<double> const start = lopt_start(params, wn, mem, judge.originals());
  std::optional<std::vector<double>> x = local_optimum(wn, start, false, params, exact_hessian);
  if (!x) return false;
  std::optional<double> const v = judge.value(*x, wn.ranges);
  mem.last_lopt_end = v;
  if (!v || !improves(*v, best_verified_value(wn))) return false;
  take_candidate(mem, *x, *v);
  return true;
}

void best_point_update(hcs_parameters const&, ptr<zeph::work_node>& node, ptr<zeph::search_graph>*,
                       ptr<kelp::database>&) {
  zeph::work_node& wn = *node;
  step_memory const& mem = session_of(wn).steps;
  if (!mem.candidate.empty()) store_point(wn, mem.candidate, mem.candidate_value);
}

void search_points(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  zeph::work_node& wn = *node;
  if (stop_requested(params) || !wn.dbase) return;
  auto const best = zeph::best_feasible_point(zeph::read_points(**wn.dbase), true);
  if (!best) return;
  point_judge judge(model_of(wn));
  if (best->x.size() != judge.originals().size()) return;
  std::optional<std::vector<double>> x = local_optimum(wn, best->x, true, params);
  if (!x) return;
  if (std::optional<double> const v = judge.value(*x, wn.ranges); v && *v < best->f) store_point(wn, *x, *v);
}

void trace_points(hcs_parameters const&, gptr<zeph::work_node>& node) {
  zeph::work_node const& wn = *node;
  if (!wn.dbase) return;
  zeph::model const& m = model_of(wn);
  std::vector<unsigned> const originals = original_variables(m);
  for (zeph::point_record const& p : zeph::read_points(**wn.dbase)) {
    if (p.x.size() != originals.size()) continue;
    bool in = true;
    for (std::size_t k = 0; k < originals.size() && in; ++k)
      in = wn.ranges.at(m.var(originals[k])->node_num).contains(p.x[k]);
    if (in)
      std::cout << "trace: point " << p.row << " (f = " << p.f << (p.verified ? ", verified" : "")
                << ") lies in box " << wn.node_id << std::endl;
  }
}

bool certify_box_centre(zeph::work_node& wn) {
  zeph::model const& m = model_of(wn);
  std::vector<double> centre;
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(zeph::ex_original)) centre.push_back(wn.ranges.at(m.var(j)->node_num).mid());
  double const best = best_verified_value(wn);
  std::optional<zeph::certified_point> const certified = zeph::certified_near(m, centre, best);
  if (!certified || !improves(certified->value, best)) return false;
  record_point(wn, certified, centre, certified->value);
  return true;
}

}  // namespace zeph_hcs
