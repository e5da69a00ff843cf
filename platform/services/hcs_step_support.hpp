#pragma once
// What the toolkit's steps share: the problem behind a work node, its best
// verified value, and narrowing the work node's box through a delta.

#include <span>
#include <vector>

#include "api/handles.hpp"
#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"
#include "platform/services/hcs_parameters.hpp"

namespace zeph {
class work_node;
}

namespace zeph_hcs {

class problem_session;
struct step_memory;

zeph::model& model_of(zeph::work_node const& node);
// The session of the node's problem; api_exception (type 1) when none.
problem_session& session_of(zeph::work_node const& node);
// The best verified objective value ("fmin", minimization sense); +inf when
// none is known.
double best_verified_value(zeph::work_node const& node);
// The node's range in the box; a node the model gained after the box was
// made (the Karush-John system) is taken at its declared bounds.
zeph::interval range_in(std::vector<zeph::interval> const& ranges, zeph::model const& m, unsigned node_num);
// The variables' ranges of the box, by variable number.
std::vector<zeph::interval> variable_box(std::vector<zeph::interval> const& ranges, zeph::model const& m);
// Applies one bound delta that narrows the node's ranges to ranges, through
// the delta table so that it can be undone; renews the log-volume.
void narrow_to(zeph::work_node& node, std::vector<zeph::interval> const& ranges);
// The same, where only the nodes among (ascending node numbers) may differ
// from the node's ranges.
void narrow_to(zeph::work_node& node, std::vector<zeph::interval> const& ranges, std::span<unsigned const> among);
// Marks the node infeasible through a delta that empties one range.
void mark_infeasible(zeph::work_node& node);
// ranges with the objective node capped so that only values of at most
// best (minimization sense) are left; unchanged when best is +inf.
void cap_objective(zeph::model const& m, std::vector<zeph::interval>& ranges, double best);
// Starts the per-box counters of mem anew when the box under work changed.
void count_on_box(step_memory& mem, unsigned node_id);
// True once the search of the current problem must stop (interrupt, alarm,
// memory budget reached): a long step ends early, and the strategy's next
// check of the limits names the cause.
bool stop_requested(hcs_parameters const& params);

}  // namespace zeph_hcs
