/*
 * Gives the search steps the problem behind a work node and the means to shrink its box. Lookups
 * go from the node's database handle to its session, whose step memory keeps the best value last
 * read. To narrow a box, a caller edits a copy of the ranges, and narrow_to turns the difference
 * from the node's own ranges into a single delta applied to the node.
 */
#include "platform/services/hcs_step_support.hpp"

#include <limits>

#include "api/delta_bound.hpp"
#include "api/exceptions.hpp"
#include "api/ie_return_type.hpp"
#include "api/work_node.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/box_volume.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/problem_session.hpp"

namespace zeph_hcs {

zeph::model& model_of(zeph::work_node const& node) {
  if (!node.model_handle) throw zeph::api_exception(zeph::api_data_error, "strategy toolkit: the work node has no model");
  return **node.model_handle;
}

problem_session& session_of(zeph::work_node const& node) {
  return problem_session::of(node.dbase ? node.dbase->get_local_copy() : nullptr);
}

namespace {

double read_verified_value(zeph::work_node const& node) {
  zeph::basic_alltype const fmin = node.global_info("fmin");
  // An fmin that is not a double counts as unknown; infinity then lets no comparison against it
  // cut anything off.
  return fmin.kind() == zeph::alltype_double ? fmin.nd() : std::numeric_limits<double>::infinity();
}

}  // namespace

// Read again only when the table holds another row than at the last read;
// a table stays with its database as long as the session does.
double best_verified_value(zeph::work_node const& node) {
  kelp::database const* db = node.dbase ? node.dbase->get_local_copy() : nullptr;
  problem_session* session = db == nullptr ? nullptr : problem_session::find(db);
  if (session == nullptr) return read_verified_value(node);
  step_memory& mem = session->steps;
  if (mem.global_info == nullptr) mem.global_info = db->table(zeph::global_info_table_name);
  unsigned long long const row = mem.global_info == nullptr ? 0 : mem.global_info->first_row();
  // Row 0 stands for no table or no row, so nothing is cached under it.
  if (row == 0) return read_verified_value(node);
  if (row != mem.verified_value_row) {
    // The value is stored before its row: if the read throws, the old row stays and the next call
    // reads again.
    mem.verified_value = read_verified_value(node);
    mem.verified_value_row = row;
  }
  return mem.verified_value;
}

zeph::interval range_in(std::vector<zeph::interval> const& ranges, zeph::model const& m, unsigned node_num) {
  // With 10 ranges, node 12 gets its declared bounds instead of a read past the end.
  return node_num < ranges.size() ? ranges[node_num] : m.node(node_num).bounds;
}

std::vector<zeph::interval> variable_box(std::vector<zeph::interval> const& ranges, zeph::model const& m) {
  std::vector<zeph::interval> box(m.number_of_variables());
  for (unsigned j = 0; j < m.number_of_variables(); ++j) box[j] = range_in(ranges, m, m.var(j)->node_num);
  return box;
}

namespace {

void apply_narrowing(zeph::work_node& node, zeph::bound_delta& narrowed) {
  zeph::ie_return_type answer;
  answer += {&narrowed, 1.0};
  // Applying the delta changes node.ranges, so the log-volume must be computed after this loop.
  for (unsigned long long const id : answer.get(node, -std::numeric_limits<double>::infinity())) node += id;
  node.log_volume = zeph::box_log_volume(model_of(node), node.ranges);
}

}  // namespace

void narrow_to(zeph::work_node& node, std::vector<zeph::interval> const& ranges) {
  zeph::bound_delta narrowed = zeph::narrowing_delta(node.ranges, ranges);
  apply_narrowing(node, narrowed);
}

void narrow_to(zeph::work_node& node, std::vector<zeph::interval> const& ranges, std::span<unsigned const> among) {
  zeph::bound_delta narrowed = zeph::narrowing_delta(node.ranges, ranges, among);
  apply_narrowing(node, narrowed);
}

void mark_infeasible(zeph::work_node& node) {
  std::vector<zeph::interval> ranges = node.ranges;
  // One empty range is enough to make the whole box empty; at() throws if the node has no ranges.
  ranges.at(0) = zeph::interval::empty();
  narrow_to(node, ranges);
}

void cap_objective(zeph::model const& m, std::vector<zeph::interval>& ranges, double best) {
  int const factor = m.objective_factor();
  // The negated comparison also turns away a NaN best, which would otherwise become a bound.
  if (factor == 0 || m.objective().empty() || !(best < std::numeric_limits<double>::infinity())) return;
  // factor * f <= best, with factor +1 or -1.
  zeph::interval const cap = factor > 0 ? zeph::interval(-std::numeric_limits<double>::infinity(), best)
                                        : zeph::interval(-best, std::numeric_limits<double>::infinity());
  // For factor -1 and best -5 the cap is [5, inf]: -f <= -5 means f >= 5. Intersecting keeps
  // bounds that are already tighter.
  ranges.at(m.objective()->node_num).intersectwith(cap);
}

void count_on_box(step_memory& mem, unsigned node_id) {
  // Repeated calls for the same box must keep the counts, or limits per box would never be
  // reached.
  if (mem.rounds_box == node_id) return;
  mem.rounds_box = node_id;
  mem.contraction_rounds = 0;
  mem.lopt_calls = 0;
}

bool stop_requested(hcs_parameters const& params) { return interrupt_noted() || memory_budget_reached(params); }

}  // namespace zeph_hcs
