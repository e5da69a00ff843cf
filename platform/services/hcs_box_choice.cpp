// The toolkit's box choice and box decision.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "api/evaluators/constraint_enclosures.hpp"
#include "api/work_node.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/core/same_bounds.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/centred_form.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/leaf_ranking.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/point_verification.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/table_reads.hpp"

namespace zeph_hcs {

namespace {

constexpr int least_first = 14;
constexpr int greatest_first = 15;

// The leaf's value of one criterion, turned so that the lower value wins;
// none when the leaf has no value.
std::optional<double> criterion_key(kelp::standard_table const* info, zeph::search_graph_node const& leaf,
                                    std::string const& column, int code) {
  double v = std::numeric_limits<double>::quiet_NaN();
  if (info == nullptr || leaf.info_row == zeph::full_node::no_row || !zeph::read_cell(*info, leaf.info_row, column, v)) {
    // Without the hooks the graph still knows each box's volume.
    if (column != "logvol") return std::nullopt;
    v = leaf.log_volume;
  }
  if (std::isnan(v)) return std::nullopt;
  return code == greatest_first ? -v : v;
}

// A leaf's keys by criteria, in their order (none where the leaf has no
// value or the criterion no code).
zeph::leaf_ranking::keys keys_of(hcs_parameters::_choose_box const& criteria, kelp::standard_table const* info,
                                 zeph::search_graph_node const& leaf) {
  zeph::leaf_ranking::keys keys;
  keys.reserve(criteria.size());
  for (auto const& [column, code] : criteria)
    keys.push_back(code == least_first || code == greatest_first ? criterion_key(info, leaf, column, code)
                                                                 : std::nullopt);
  return keys;
}

// The graph's ranking of its leaves by these criteria. A leaf's row of
// "search info" changes only when the graph commits the leaf, which ranks it
// anew, so the ranking holds the keys a fresh read would give.
zeph::leaf_ranking& ranking_by(zeph::search_graph& graph, hcs_parameters::_choose_box const& criteria) {
  std::string name;
  for (auto const& [column, code] : criteria) name += column + '\x1f' + std::to_string(code) + '\x1e';
  return graph.ranking(name, [&graph, criteria](zeph::search_graph_node const& leaf) {
    return keys_of(criteria, graph.database()->table(zeph::search_info_table_name), leaf);
  });
}

// Through the kept walk of the objective alone: the boxes asked about in
// turn differ in a few ranges, and only what lies below those is enclosed
// again (the same enclosure as a whole walk).
zeph::interval natural_objective(zeph::model const& m, std::vector<zeph::interval> const& box) {
  return zeph::root_enclosures(m, {m.objective()}, box).front();
}

// The objective node's enclosure over a box of the variables by enclose. A
// pass asks for a decision after each of its steps, mostly on a box no step
// changed: the enclosure of the last box asked is kept (with the graph it
// was computed on) and given again for the same box.
template <zeph::interval (*enclose)(zeph::model const&, std::vector<zeph::interval> const&)>
zeph::interval objective_over(zeph::model const& m, std::vector<zeph::interval> const& box) {
  struct kept_enclosure {
    std::uint64_t graph_version = 0;
    std::vector<zeph::interval> box;
    zeph::interval value;
  };
  thread_local kept_enclosure kept;
  if (kept.graph_version != m.graph_version() || !zeph::same_bounds(kept.box, box)) {
    kept.value = enclose(m, box);
    kept.graph_version = m.graph_version();
    kept.box = box;
  }
  return kept.value;
}

// Narrows the objective node's range to enclosure (of the node, over the
// box) and answers the objective's range (minimization sense).
zeph::interval narrow_objective(zeph::model const& m, zeph::work_node& wn, zeph::interval const& enclosure) {
  unsigned const k = m.objective()->node_num;
  zeph::interval narrowed = wn.ranges.at(k);
  narrowed.intersectwith(enclosure);
  if (narrowed.is_empty() || narrowed.inf() > wn.ranges[k].inf() || narrowed.sup() < wn.ranges[k].sup()) {
    std::vector<zeph::interval> ranges = wn.ranges;
    ranges[k] = narrowed;
    narrow_to(wn, ranges);
  }
  return zeph::objective_range(m, wn.ranges);
}

bool has_objective(zeph::model const& m) { return m.objective_factor() != 0 && !m.objective().empty(); }

// The objective's enclosure over the box, within the objective node's range
// (minimization sense); [0, 0] without objective.
zeph::interval objective_enclosure(zeph::model const& m, zeph::work_node& wn) {
  if (!has_objective(m)) return zeph::interval(0.0);
  return narrow_objective(m, wn, objective_over<natural_objective>(m, variable_box(wn.ranges, m)));
}

// The objective's enclosure over the box narrowed by the mean-value form
// about its centre. The natural enclosure of a small box near a minimum may
// still reach far below it (a sum whose terms cancel there) and shrinks
// only with the box's width, so such a box would become a solution box
// whose lower bound holds the certified bound down, or never become one.
zeph::interval centred_objective_enclosure(zeph::model const& m, zeph::work_node& wn) {
  if (!has_objective(m)) return zeph::interval(0.0);
  return narrow_objective(m, wn, objective_over<zeph::centred_objective>(m, variable_box(wn.ranges, m)));
}

// How many times the small-box tolerance an objective range may be wide
// for the mean-value form to be tried on the box.
constexpr double centred_form_reach = 1e3;

bool small_enough(hcs_parameters const& params, zeph::interval const& objective) {
  double const scale = std::fmax(1.0, std::fabs(objective.mid()));
  return objective.width() <= params.small_box_threshold * scale;
}

// Whether the objective's range is narrow enough for the mean-value form to
// be worth its gradient: it narrows boxes near the end of their way, where
// the natural enclosure stops shrinking fast enough.
bool nearly_small(hcs_parameters const& params, zeph::interval const& objective) {
  double const scale = std::fmax(1.0, std::fabs(objective.mid()));
  return objective.width() <= centred_form_reach * params.small_box_threshold * scale;
}

// Whether every original variable's range is within the tolerance (an
// unbounded or empty one never is).
bool variables_small(hcs_parameters const& params, zeph::model const& m, std::vector<zeph::interval> const& ranges) {
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(zeph::ex_original)) continue;
    zeph::interval const& r = ranges.at(m.var(j)->node_num);
    if (r.is_empty() || !small_enough(params, r)) return false;
  }
  return true;
}

// Whether some problem constraint's enclosure over the box misses its
// bounds: then no point of the box satisfies it.
bool violates_a_constraint(zeph::model const& m, std::vector<zeph::interval> const& box) {
  for (zeph::model::walker const& c : zeph::problem_constraints(m)) {
    zeph::interval v = zeph::enclosure_of(m, c, box);
    v.intersectwith(c->bounds);
    if (v.is_empty()) return true;
  }
  return false;
}

// The decision's outcome; "" when the box needs more work.
std::string decide(hcs_parameters const& params, zeph::work_node& wn) {
  if (wn.infeasible) return "infeasible";
  zeph::model const& m = model_of(wn);
  zeph::interval objective = objective_enclosure(m, wn);
  if (wn.infeasible || objective.is_empty()) return "infeasible";
  if (objective.inf() > best_verified_value(wn)) return "suboptimal";
  if (!nearly_small(params, objective)) return "";
  objective = centred_objective_enclosure(m, wn);
  if (wn.infeasible || objective.is_empty()) return "infeasible";
  if (objective.inf() > best_verified_value(wn)) return "suboptimal";
  if (!small_enough(params, objective)) return "";
  // A small box whose lower bound still lies further below the best value
  // than the requested gap allows would hold the certified bound down: it
  // is split on while any of its ranges can be cut.
  if (session_of(wn).requested_gap.short_of(objective.inf(), best_verified_value(wn)) &&
      zeph::splittable(m, wn.ranges))
    return "";
  // No step may have looked at the constraints yet (the decision before the
  // search, or with every step off): a box they exclude holds no solution.
  std::vector<zeph::interval> const box = variable_box(wn.ranges, m);
  if (violates_a_constraint(m, box)) return "infeasible";
  // An objective that is narrow on the whole search box (none, or a constant
  // one) says nothing about where the solutions lie: the box itself must be
  // small, or all its points solutions.
  if (!small_enough(params, zeph::objective_over_bounds(m))) return "solution box";
  if (variables_small(params, m, wn.ranges) || zeph::box_certainly_feasible(m, box)) return "solution box";
  return "";
}

}  // namespace

bool choose_box(hcs_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                ptr<zeph::search_graph>& graph, zeph::search_graph_walker& walker) {
  honour_limits(params);
  if (stop_requested(params)) {
    // An interrupt or the memory budget noted after the look above (a
    // signal may come between the two) still ends the search with its
    // announcement; one the look saw is not announced twice.
    honour_limits(params);
    return false;
  }
  if (graph->leaves().empty()) return false;
  ++params.box_choices;
  bool const alternate = params.alternate_every != 0 && params.box_choices % params.alternate_every == 0;
  hcs_parameters::_choose_box const& criteria = alternate ? params.alternate_criteria : params.box_criteria;
  unsigned const best = *ranking_by(*graph, criteria).first();
  zeph::focus_management focus(&node, &walker, &db, &graph);
  zeph::control_data cd;
  cd.service(params.kill_current ? "move focus and kill" : "move focus");
  cd.set("just that node", zeph::basic_alltype(params.just_this));
  cd.set("#", zeph::basic_alltype(best));
  focus.manage(cd);
  return true;
}

bool check_box_dm(hcs_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                  ptr<zeph::search_graph>* graph, zeph::search_graph_walker& walker) {
  std::string const outcome = decide(params, *node);
  if (outcome.empty()) return false;
  bool const solution = outcome == "solution box";
  zeph::control_data cd;
  if (graph != nullptr) {
    if (solution) {
      certify_box_centre(*node);
      zeph::solution_management solutions(&node, &walker, &db, graph);
      cd.service("add/remove");
      solutions.manage(cd);
    } else {
      zeph::focus_management focus(&node, &walker, &db, graph);
      cd.service("kill focus");
      cd.set("just that node", zeph::basic_alltype(params.just_this));
      focus.manage(cd);
    }
    return true;
  }
  // Before the search: the whole box is decided, so the search graph keeps
  // nothing to explore and the reports see the outcome.
  problem_session& s = session_of(*node);
  s.steps.prephase_outcome = outcome;
  if (solution) {
    zeph::solution_management solutions(&node, nullptr, &db);
    cd.service("add");
    solutions.manage(cd);
  }
  if (zeph::search_graph_walker const root = s.graph->find(node->node_id); !root.empty()) {
    s.graph->remove(root, false);
    node->graph_node.reset();
  }
  return true;
}

}  // namespace zeph_hcs
