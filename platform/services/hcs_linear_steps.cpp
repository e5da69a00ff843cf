// The toolkit's linear relaxation steps: linear_relaxation has the
// registered relaxation engine build a relaxation of the problem over the
// box under work, linear_solve narrows the flagged variables and the
// objective by the engine's rigorous LP bounds over it, and
// linear_unrelaxation drops it. Without a registered engine the steps leave
// the box as it is. A bound is taken only as the engine proves it, and a box
// is discarded only on its proof.

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "api/exceptions.hpp"
#include "api/sparse_vector.hpp"
#include "api/work_node.hpp"
#include "platform/services/hcs_plugins.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/processor_time.hpp"

namespace zeph_hcs {

namespace {

// The node ranges the relaxation reads, one per node of the model.
std::vector<zeph::interval> model_ranges(zeph::work_node const& wn, zeph::model const& m) {
  std::vector<zeph::interval> r;
  r.reserve(m.number_of_nodes());
  for (unsigned k = 0; k < m.number_of_nodes(); ++k) r.push_back(range_in(wn.ranges, m, k));
  cap_objective(m, r, best_verified_value(wn));
  return r;
}

// The objective as coefficients over the variables plus a constant, when it
// is a variable or a weighted sum of variables; false otherwise.
bool linear_objective(zeph::model const& m, linalg::sparse_vector<double>& c, double& constant) {
  zeph::expression_node const& f = *m.objective();
  constant = 0.0;
  if (f.function_type == zeph::EXPRINFO_VARIABLE) {
    c[f.params.nn()] = 1.0;
    return true;
  }
  if (f.function_type != zeph::EXPRINFO_SUM) return false;
  for (std::size_t j = 0; j < f.child_nodes().size(); ++j) {
    zeph::expression_node const* x = f.child_nodes()[j];
    if (x->function_type != zeph::EXPRINFO_VARIABLE) return false;
    const int k = x->params.nn();
    const double before = k < c.size() ? std::as_const(c)[k] : 0.0;
    c[k] = before + (j < f.coeffs.size() ? f.coeffs[j] : 1.0);
  }
  constant = f.params.nd();
  return true;
}

// Narrows r to the bounds the engine answers to request, plus constant;
// false when the engine proves that no point of the box meets the
// relaxation. Only a proof narrows: a side the engine leaves out, or
// answers NaN for, bounds nothing, as an empty range would read as a proof
// that the box holds no feasible point.
bool narrow_by_answer(zeph::inference_engine& relaxation, zeph::control_data const& request, double constant,
                      zeph::interval& r) {
  zeph::ie_return_type const answer = relaxation.infer(request);
  if (answer.code == 1) return false;
  const double inf = std::numeric_limits<double>::infinity();
  auto side = [&](char const* name, double none) {
    zeph::basic_alltype const& a = answer.information.sfind(name);
    return a.empty() || std::isnan(a.nd()) ? none : a.nd();
  };
  r.intersectwith(zeph::interval((zeph::interval(side("lower", -inf)) + constant).lo,
                                 (zeph::interval(side("upper", inf)) + constant).hi));
  return !r.is_empty();
}

// The requests of one box's LPs. Each LP's request holds the same named
// entries as a request made for it alone; they are one object whose entries
// are replaced from LP to LP, so that its map keeps its nodes (a box runs
// tens of LPs on a small model).
class lp_requests {
 public:
  // For the bounds of c.x over the box, from the LP basis start (or none
  // when empty).
  zeph::control_data const& bound(std::vector<zeph::interval> const& box, linalg::sparse_vector<double> const& c,
                                  std::vector<unsigned> const& start) {
    over(box, start, "bound");
    request_.unset("only lower");
    indices_.assign(c.indices().begin(), c.indices().end());
    request_.renew("indices", indices_);
    request_.renew("coefficients", c.values());
    return request_;
  }
  // For the bounds of a nonlinear objective through its lines over the box:
  // the lower side only. The search discards a box by its lower bound; the
  // upper one (at most the best certified value, which caps it) cut next to
  // nothing and cost a further LP on every round of every box.
  zeph::control_data const& objective(std::vector<zeph::interval> const& box, std::vector<unsigned> const& start) {
    over(box, start, "objective bound");
    request_.unset("indices");
    request_.unset("coefficients");
    request_.set("only lower", zeph::basic_alltype(true));
    return request_;
  }

 private:
  void over(std::vector<zeph::interval> const& box, std::vector<unsigned> const& start, char const* service) {
    request_.service(service);
    request_.renew("box", box);
    if (start.empty())
      request_.unset("basis");
    else
      request_.renew("basis", start);
  }
  // Each entry is renewed in its own storage from LP to LP.
  zeph::control_data request_;
  std::vector<unsigned> indices_;
};

// The part of before's width that after cut off: 1 for a range that became
// bounded or empty, 0 for one still unbounded.
double width_cut(zeph::interval const& before, zeph::interval const& after) {
  if (after.is_empty()) return 1.0;
  double const w0 = before.sup() - before.inf(), w1 = after.sup() - after.inf();
  if (!std::isfinite(w0)) return std::isfinite(w1) ? 1.0 : 0.0;
  return w0 > 0.0 ? 1.0 - w1 / w0 : 0.0;
}

// Keeps the basis of the engine's last LP with the box.
void keep_basis(zeph::inference_engine& relaxation, lp_basis_store& store, unsigned box) {
  zeph::control_data request;
  request.service("basis");
  zeph::ie_return_type const answer = relaxation.infer(request);
  zeph::basic_alltype const& b = answer.information.sfind("basis");
  if (b.empty()) return;
  std::vector<unsigned> const& statuses = b.u();
  store.keep(box, lp_basis_store::basis(statuses.begin(), statuses.end()));
}

}  // namespace

void linear_relaxation(hcs_parameters const& params, gptr<zeph::work_node>& node) {
  zeph::work_node& wn = *node;
  step_memory& mem = session_of(wn).steps;
  mem.relaxation.reset();
  mem.relaxed = false;
  if (wn.infeasible || stop_requested(params)) return;
  std::unique_ptr<zeph::inference_engine> engine = make_engine(linear_relaxation_engine, node);
  if (!engine) return;
  zeph::model& m = model_of(wn);
  const std::vector<zeph::interval> ranges = model_ranges(wn, m);
  std::vector<double> center;
  center.reserve(m.number_of_variables());
  for (zeph::interval const& x : variable_box(ranges, m)) center.push_back(x.mid());
  zeph::control_data request;
  request.service("relax");
  request.set("ranges", zeph::basic_alltype(ranges));
  request.set("center", zeph::basic_alltype(center));
  zeph::ie_return_type answer;
  try {
    answer = engine->infer(request);
  } catch (zeph::api_exception const&) {
    return;  // a kind without a slope rule or linear copy: no relaxation
  }
  if (answer.code == 1) {
    mark_infeasible(wn);
    return;
  }
  if (answer.code != 0) return;
  mem.relaxed = true;
  // A relaxation without rows bounds nothing beyond the box, but for a
  // nonlinear objective its lines do.
  zeph::basic_alltype const& objective = answer.information.sfind("objective");
  if (answer.information.sfind("rows").nu() > 0 || (!objective.empty() && objective.nb()))
    mem.relaxation = std::move(engine);
}

void linear_unrelaxation(hcs_parameters const&, gptr<zeph::work_node>& node) {
  step_memory& mem = session_of(*node).steps;
  mem.relaxation.reset();
  mem.relaxed = false;
}

void linear_solve(hcs_parameters const& params, gptr<zeph::work_node>& node, std::vector<unsigned> const& hard) {
  zeph::work_node& wn = *node;
  step_memory& mem = session_of(wn).steps;
  mem.lp_narrowed = false;
  if (!mem.relaxed || !mem.relaxation || wn.infeasible || stop_requested(params)) return;
  mem.relaxation->update_engine(node);
  zeph::model const& m = model_of(wn);
  std::vector<zeph::interval> ranges = wn.ranges;
  // Each LP runs over the box as the LPs before it narrowed it: a bound
  // proved over the relaxation holds for every feasible point, so the
  // narrower box still holds them all, and its LP is tighter.
  std::vector<zeph::interval> box = variable_box(ranges, m);
  // The first LP starts from the basis this box's last round, or its
  // parent, ended on; later ones from the engine's own last basis.
  lp_basis_store::basis const& kept = mem.lp_bases.start_of(wn.node_id);
  std::vector<unsigned> start(kept.begin(), kept.end());
  double deepest_cut = 0.0;
  // c.x + constant, or the objective through the relaxation's lines when c
  // is null.
  lp_requests requests;
  auto narrow = [&](linalg::sparse_vector<double> const* c, double constant, zeph::interval& r) {
    zeph::interval const before = r;
    bool const feasible =
        c != nullptr ? narrow_by_answer(*mem.relaxation, requests.bound(box, *c, start), constant, r)
                     : narrow_by_answer(*mem.relaxation, requests.objective(box, start), 0.0, r);
    start.clear();
    if (feasible) deepest_cut = std::fmax(deepest_cut, width_cut(before, r));
    return feasible;
  };
  // The flagged original variables (hard is indexed like the original
  // ones), from the one after the last the step before visited, so that on
  // a large box every variable gets its turn over the steps. Bounding the
  // others as well found no more on the shared models and set the local
  // optimizer off from other boxes (ex8_5_5 lost its best point).
  std::vector<unsigned> originals;
  originals.reserve(m.number_of_variables());
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(zeph::ex_original)) originals.push_back(j);
  // The budget follows the search's own work: a local optimization run in
  // a copy of the process (seconds at 10^5 variables) is no part of it.
  bound_lp_budget& budget = mem.lp_budget;
  std::size_t const first = budget.start(zeph::own_processor_seconds, originals.size());
  // One variable's LPs at a time: a large model has thousands, so the budget
  // is looked at before each that would run (before the schedule counts a
  // round of its pause); every bound proved so far is kept.
  bound_lp_schedule& schedule = mem.bound_lps;
  schedule.start(wn.node_id, originals.size());
  std::size_t bounded = 0, visited = 0;
  linalg::sparse_vector<double> c;  // x_j, in the storage of the one before
  for (; visited < originals.size() && !stop_requested(params); ++visited) {
    std::size_t const at = (first + visited) % originals.size();
    unsigned const j = originals[at];
    zeph::interval& r = ranges.at(m.var(j)->node_num);
    if (at >= hard.size() || hard[at] == 0 || !(r.width() > 0.0)) continue;
    if (!budget.allows(zeph::own_processor_seconds, bounded)) break;
    if (!schedule.due(at)) continue;
    c.reset(0);
    c[static_cast<int>(j)] = 1.0;
    zeph::interval const before = r;
    if (!narrow(&c, 0.0, r)) return mark_infeasible(wn);
    box.at(j) = r;
    ++bounded;
    schedule.solved(at, lp_moved(before.inf(), before.sup(), r.inf(), r.sup()));
  }
  budget.finish(zeph::own_processor_seconds, first + visited);
  schedule.keep(wn.node_id);
  if (!stop_requested(params) && m.objective_factor() != 0 && !m.objective().empty() &&
      m.objective()->node_num < ranges.size()) {
    // A nonlinear objective is bounded through the lines of its slopes over
    // the box, which the LP minimizes over the rows: the bound then gains
    // from the constraints (a sum fixed to 1 over products of its terms),
    // which the propagation of the objective alone does not see.
    linalg::sparse_vector<double> c;
    double constant = 0.0;
    bool const linear = linear_objective(m, c, constant);
    if (!narrow(linear ? &c : nullptr, constant, ranges[m.objective()->node_num])) return mark_infeasible(wn);
  }
  keep_basis(*mem.relaxation, mem.lp_bases, wn.node_id);
  mem.lp_narrowed = deepest_cut > lp_contraction_cut;
  for (std::size_t k = 0; k < ranges.size(); ++k)
    if (ranges[k].lo != wn.ranges[k].lo || ranges[k].hi != wn.ranges[k].hi) return narrow_to(wn, ranges);
}

}  // namespace zeph_hcs
