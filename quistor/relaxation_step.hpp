#pragma once
// Contraction of a box by its linear relaxation: the slope relaxation engine
// builds rows over the box (the objective capped at the best certified
// value), and every original variable is narrowed to its rigorous LP
// minimum and maximum over them. Bounds of the objective alone leave the
// variables of a bilinear pooling model at their full ranges, where no
// interval enclosure ever lifts the lower bound.

#include <vector>

#include "api/handles.hpp"
#include "platform/core/interval.hpp"

namespace zeph {
class work_node;
class model;
}  // namespace zeph
class strategy_parameters;

// Registers the slope relaxation engine with the toolkit; once per run,
// before any file is solved.
void register_relaxation_engine();

// Narrows the box under work to the LP bounds of its variables over a
// relaxation built on it. Answers false when the relaxation proved that the
// box holds no feasible point with an objective value at most the best
// certified one.
bool narrow_by_relaxation(strategy_parameters const& params, ptr<zeph::work_node>& node);

// Whether after, a narrowing of before (both one range a node of m), is
// worth another round: some original variable lost more than a tenth of
// its width, or became bounded on a side. Relaxation rows over a narrower
// box are tighter, and propagation takes them further.
bool narrowed_by_a_tenth(zeph::model const& m, std::vector<zeph::interval> const& before,
                         std::vector<zeph::interval> const& after);

// Whether the LP bounds that took before to after paid for their cost: the
// objective's lower bound closed more than a tenth of its distance to the
// upper end of its range or to best (the best certified value), whichever
// is lower, or became finite; or some other original variable lost a tenth
// as in narrowed_by_a_tenth. The objective's upper side does not count:
// the relaxation caps it at the best value, which the search knows anyway.
bool relaxation_paid(zeph::model const& m, std::vector<zeph::interval> const& before,
                     std::vector<zeph::interval> const& after, double best);
