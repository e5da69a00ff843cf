/*
 * Spreads the given coordinates over the original variables, evaluates the whole model once in
 * high precision, and then reads the objective and each row from that table by node number.
 * Violations are gathered as text so that one call reports them together. Equalities are only
 * measured, which leaves the tolerance to the caller.
 */
#include "tests/support/exact_feasibility.hpp"

#include <algorithm>
#include <sstream>

#include "tests/support/mpfr_node_value.hpp"

namespace zeph::test {

point_check check_point(model const& m, std::vector<double> const& x) {
  point_check out;
  std::vector<double> all(m.number_of_variables(), 0.0);
  std::ostringstream fault;
  for (unsigned j = 0, k = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(ex_original)) continue;
    if (k >= x.size()) {
      out.fault = "the point has too few coordinates";
      return out;
    }
    all[j] = x[k++];
    if (!m.var(j)->bounds.contains(all[j])) fault << "variable " << j << " = " << all[j] << " lies outside its bounds; ";
  }
  std::vector<mpfr_real> const v = mpfr_model_values(m, all);
  if (m.objective_factor() != 0 && !m.objective().empty()) {
    out.objective = v[m.objective()->node_num] * mpfr_real(static_cast<double>(m.objective_factor()));
    if (out.objective.is_nan()) fault << "the objective has no value; ";
  } else {
    out.objective = mpfr_real(0.0);
  }
  for (model::walker const& c : m.constraints()) {
    if (c->is(ex_kj_derivative) || c->is(ex_kj_other)) continue;
    mpfr_real const& value = v[c->node_num];
    interval const& b = c->bounds;
    if (value.is_nan()) {
      fault << "row " << c->node_num << " has no value; ";
    } else if (b.inf() == b.sup()) {
      mpfr_real const d = value - mpfr_real(b.inf());
      // One of the two terms is |d| rounded up, whatever the sign: for d = -0.3 rounding down
      // gives a value at or below -0.3, and its negation is at least 0.3. The residual is thus
      // never understated.
      double const r = std::max(d.rounded(MPFR_RNDU), -d.rounded(MPFR_RNDD));
      out.equality_residual = std::max(out.equality_residual, r);
    } else if (!less_equal(mpfr_real(b.inf()), value) || !less_equal(value, mpfr_real(b.sup()))) {
      fault << "row " << c->node_num << " = " << value.str() << " lies outside " << bounds_text(b) << "; ";
    }
  }
  out.fault = fault.str();
  return out;
}

}  // namespace zeph::test
