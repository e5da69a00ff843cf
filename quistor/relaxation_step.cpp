// Contraction of a box by its linear relaxation, over the toolkit's linear
// steps: each bound they take is proved by the engine through the LP's
// dual, never read from a floating-point solution.

#include "quistor/relaxation_step.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include "api/work_node.hpp"
#include "engines/tressel/linrel_engine.hpp"
#include "platform/core/model.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_plugins.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "quistor/strategy_parameters.hpp"

namespace {

// The share of a range's width a round must take for another to follow.
constexpr double worth_another_round = 0.1;

bool lost_a_tenth(zeph::interval const& b, zeph::interval const& a) {
  if (a.is_empty()) return !b.is_empty();
  if ((std::isinf(b.inf()) && !std::isinf(a.inf())) || (std::isinf(b.sup()) && !std::isinf(a.sup()))) return true;
  double const width = b.sup() - b.inf();
  return std::isfinite(width) && width > 0 && a.sup() - a.inf() < (1 - worth_another_round) * width;
}

}  // namespace

void register_relaxation_engine() {
  zeph_hcs::register_engine(zeph_hcs::linear_relaxation_engine, [](gptr<zeph::work_node> const& node) {
    return std::make_unique<zeph_im::slope_relaxation_engine>(node, zeph_hcs::interrupt_noted);
  });
}

bool narrow_by_relaxation(strategy_parameters const& params, ptr<zeph::work_node>& node) {
  zeph::model const& m = **node->model_handle;
  // Every original variable is flagged: quistor has no hard-variables
  // engine to choose among them, and the toolkit's schedule pauses the LPs
  // of variables whose bounds stopped moving.
  std::vector<unsigned> every;
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(zeph::ex_original)) every.push_back(1);
  zeph_hcs::linear_relaxation(params, node);
  zeph_hcs::linear_solve(params, node, every);
  zeph_hcs::linear_unrelaxation(params, node);
  return !node->infeasible;
}

namespace {

// Whether an original variable other than the one at node except lost a
// tenth of its range.
bool variable_lost_a_tenth(zeph::model const& m, std::vector<zeph::interval> const& before,
                           std::vector<zeph::interval> const& after, unsigned except) {
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(zeph::ex_original)) continue;
    unsigned const k = m.var(j)->node_num;
    if (k != except && lost_a_tenth(before.at(k), after.at(k))) return true;
  }
  return false;
}

}  // namespace

bool narrowed_by_a_tenth(zeph::model const& m, std::vector<zeph::interval> const& before,
                         std::vector<zeph::interval> const& after) {
  return variable_lost_a_tenth(m, before, after, std::numeric_limits<unsigned>::max());
}

bool relaxation_paid(zeph::model const& m, std::vector<zeph::interval> const& before,
                     std::vector<zeph::interval> const& after, double best) {
  if (m.objective_factor() == 0 || m.objective().empty()) return narrowed_by_a_tenth(m, before, after);
  zeph::interval const f0 = zeph::objective_range(m, before), f1 = zeph::objective_range(m, after);
  if (f1.is_empty()) return true;
  // Only the lower side, as far as the best value: the range the
  // objective would have kept had the LPs moved nothing but its lower end.
  zeph::interval const reach(f0.inf(), std::fmax(f0.inf(), std::fmin(f0.sup(), best)));
  if (lost_a_tenth(reach, zeph::interval(std::fmax(f0.inf(), f1.inf()), reach.sup()))) return true;
  return variable_lost_a_tenth(m, before, after, m.objective()->node_num);
}
