#pragma once
// Turning a point found in double precision into a certified upper bound of
// the global minimum.

#include <optional>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// The problem's constraints that a point must satisfy: all but the rows the
// Karush-John system added.
std::vector<model::walker> problem_constraints(model const& m);

// An upper bound (minimization sense) of the objective value at a feasible
// point near x (one value per original variable), or nothing when no such
// point is proved to exist.
//
// Without equality constraints the point itself is checked: every
// constraint's interval enclosure at x must lie inside its bounds. An
// equality can never be checked that way, so with equalities a small box
// around x is searched instead: the equalities in as many variables as there
// are equalities (chosen by pivoting on their Jacobian at x, the others held
// at x) pass the Krawczyk test on the box, which proves that it holds a zero
// of the equalities (each of them smooth on the whole box: no domain edge,
// pole or branch cut inside); the inequalities and the variables' bounds must
// hold on the whole box. The bound is then the objective's upper bound over the box.
std::optional<double> verified_value(model const& m, std::vector<double> const& x);

// The interval enclosure of root over the box (one range per variable
// number).
interval enclosure_of(model const& m, model::walker const& root, std::vector<interval> const& box);

// True when every point of the box (one range per variable number) satisfies
// every problem constraint: each constraint's enclosure over the box lies
// inside its bounds and no function in it lacks a value anywhere in the box.
bool box_certainly_feasible(model const& m, std::vector<interval> const& box);

}  // namespace zeph
