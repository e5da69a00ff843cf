/*
 * Draws random points from a model's box and keeps those where the model is defined and its
 * constraints hold. Each candidate is evaluated once at every node by mpfr_model_values, and the
 * definedness test, the constraint test and the objective all read that one vector by node number.
 */
#include "tests/support/sampling_oracle.hpp"

#include <algorithm>

#include "tests/support/mpfr_node_value.hpp"

namespace zeph::test {

namespace {

constexpr double cut = 1e3;

double coordinate(interval const& bounds, std::mt19937_64& rng) {
  const double lo = std::max(bounds.inf(), -cut), hi = std::min(bounds.sup(), cut);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double pick = unit(rng);
  // One draw picks the kind of point: 15% the lower end, 15% the upper, 10% zero and 30% each for
  // grid and uniform. Without 0 in the range, its share goes to the grid.
  if (pick < 0.15) return lo;
  if (pick < 0.3) return hi;
  if (pick < 0.4 && lo <= 0.0 && 0.0 <= hi) return 0.0;
  // The grid has 17 points with both ends included: on [-8, 8] these are the whole numbers.
  if (pick < 0.7) return lo + (hi - lo) * static_cast<double>(std::uniform_int_distribution<int>(0, 16)(rng)) / 16.0;
  return std::clamp(lo + (hi - lo) * unit(rng), lo, hi);
}

std::vector<model::walker> evaluated_constraints(model const& m) {
  std::vector<model::walker> r;
  for (model::walker const& c : m.constraints())
    if (c->is(ex_evaluated_constraint)) r.push_back(c);
  return r;
}

bool roots_defined(model const& m, std::vector<mpfr_real> const& v) {
  // With factor 0 the objective node is not consulted.
  if (m.objective_factor() != 0 && v[m.objective()->node_num].is_nan()) return false;
  for (model::walker const& c : evaluated_constraints(m))
    if (v[c->node_num].is_nan()) return false;
  return true;
}

}  // namespace

bool model_defined_at(model const& m, std::vector<double> const& x) {
  return roots_defined(m, mpfr_model_values(m, x));
}

std::vector<feasible_sample> feasible_samples(model const& m, int wanted, int tries,
                                              std::mt19937_64& rng) {
  const auto constraints = evaluated_constraints(m);
  std::vector<feasible_sample> out;
  std::vector<double> x(m.number_of_variables());
  for (int t = 0; t < tries && static_cast<int>(out.size()) < wanted; ++t) {
    for (unsigned i = 0; i < x.size(); ++i) x[i] = coordinate(m.var(i)->bounds, rng);
    const std::vector<mpfr_real> v = mpfr_model_values(m, x);
    if (!roots_defined(m, v)) continue;
    const bool feasible = std::all_of(constraints.begin(), constraints.end(), [&](model::walker const& c) {
      mpfr_real const& r = v[c->node_num];
      // No tolerance is allowed, so an equality constraint has to be met by the high-precision
      // value itself.
      return less_equal(mpfr_real(c->bounds.inf()), r) && less_equal(r, mpfr_real(c->bounds.sup()));
    });
    if (!feasible) continue;
    // The factor carries the sign: factor -1 and a node value of 5 give the objective -5.
    const mpfr_real f = m.objective_factor() == 0
                            ? mpfr_real(0.0)
                            : mpfr_real(static_cast<double>(m.objective_factor())) * v[m.objective()->node_num];
    out.push_back({x, f});
  }
  return out;
}

}  // namespace zeph::test
