#pragma once
// A sampling oracle for solver bounds: points of a model's declared box at
// which the model is defined and feasible, checked in high precision. No
// such point may have an objective value below a certified lower bound of
// the minimum.

#include <random>
#include <vector>

#include "platform/core/model.hpp"
#include "tests/support/mpfr_real.hpp"

namespace zeph::test {

struct feasible_sample {
  std::vector<double> x;  // one value per variable
  mpfr_real objective;    // the model's objective (always minimised) at x
};

// Up to `wanted` points of the box of m's variable bounds (unbounded sides cut
// at +-1e3) at which the objective and every evaluated constraint are defined
// and each constraint lies within its bounds, from at most `tries` candidates.
// Each coordinate of a candidate is a bound, 0, a point of a coarse grid or a
// uniform point, so that simple equality constraints (x = 0, y = z) are met
// often enough.
std::vector<feasible_sample> feasible_samples(model const& m, int wanted, int tries,
                                              std::mt19937_64& rng);

// True when every node value the model's objective and evaluated constraints
// need at x is defined (x lies in the domain of every function on the way).
bool model_defined_at(model const& m, std::vector<double> const& x);

}  // namespace zeph::test
