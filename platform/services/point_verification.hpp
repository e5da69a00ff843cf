#pragma once
// Turning a point found in double precision into a certified upper bound of
// the global minimum.

#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// The problem's constraints that a point must satisfy: all but the rows the
// Karush-John system added.
std::vector<model::walker> problem_constraints(model const& m);

// A point proved feasible and what is proved there.
struct certified_point {
  std::vector<double> x;  // one value per original variable
  // An upper bound (minimization sense) of the objective value at the
  // feasible point proved.
  double value = 0.0;
  // 0 when every constraint holds at x itself. Otherwise the equalities
  // hold exactly at a point that differs from x by at most this much in each
  // variable (the box the Krawczyk test proved, on which every inequality
  // and bound holds and whose objective range value bounds).
  double within = 0.0;
};

// A feasible point near x (one value per original variable) with an upper
// bound of its objective value, or nothing when no such point is proved to
// exist.
//
// Without equality constraints the point itself is checked: every
// constraint's interval enclosure at x must lie inside its bounds. An
// equality can never be checked that way, so with equalities a small box
// around x is searched instead: the equalities in as many variables as there
// are equalities (chosen by pivoting on their Jacobian at x, the others held
// at x) are first solved for by a few Newton steps in double, then pass the
// Krawczyk test on a box around the result, which proves that it holds a
// zero of the equalities (each of them smooth on the whole box: no domain
// edge, pole or branch cut inside); the inequalities and the variables'
// bounds must hold on the whole box. The bound is then the objective's upper
// bound over the box. When x itself fails, x moved a little inside its
// active inequalities (unless, to first order, such short moves cannot
// mend a row x fails) and x snapped onto near bounds are tried, and before
// x itself, x with an epigraph objective variable at the least value its
// rows allow (epigraph_value.hpp): the point returned is the one proved.
//
// A caller that only wants a value under `below` (the best one known) gets
// nothing sooner: a candidate whose objective enclosure at the point
// already lies at or above it is given up before its proof (the value
// proved bounds the objective over a box holding the point, so it could
// not be under `below` either).
std::optional<certified_point> certified_near(model const& m, std::vector<double> const& x,
                                              double below = INFINITY);

// The interval enclosure of root over the box (one range per variable
// number).
interval enclosure_of(model const& m, model::walker const& root, std::vector<interval> const& box);

// True when every point of the box (one range per variable number) satisfies
// every problem constraint: each constraint's enclosure over the box lies
// inside its bounds and no function in it lacks a value anywhere in the box.
bool box_certainly_feasible(model const& m, std::vector<interval> const& box);

}  // namespace zeph
