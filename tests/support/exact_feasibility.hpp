#pragma once
// An exact check of a printed or returned point against its model: every
// value in high precision, so that no rounding of the solver's own
// arithmetic can vouch for the point.

#include <string>
#include <vector>

#include "platform/core/model.hpp"
#include "tests/support/mpfr_real.hpp"

namespace zeph::test {

struct point_check {
  // What is wrong with the point apart from the equalities' residuals: a
  // variable outside its bounds, a function without value, an inequality
  // that fails (empty when nothing is).
  std::string fault;
  // The largest |value - right-hand side| of the equalities, rounded up.
  double equality_residual = 0.0;
  mpfr_real objective;  // the objective (minimization sense) at the point
};

// The check of x (one value per original variable; other variables at 0)
// against the problem's constraints (not the Karush-John rows).
point_check check_point(model const& m, std::vector<double> const& x);

}  // namespace zeph::test
