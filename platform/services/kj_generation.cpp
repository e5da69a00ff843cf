/*
 * Builds the first-order optimality conditions of a problem as extra variables and rows of the
 * same model. The objective and constraints are gathered as roots, all their partial derivatives
 * are collected variable by variable, and only then are the multipliers and one row per original
 * variable added. A derivative names its root by index, so the multipliers must stay in the order
 * of the roots. Ranges made before the model grew are brought up to its new size by extend_ranges.
 */
#include "platform/services/kj_generation.hpp"

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "api/exceptions.hpp"
#include "platform/services/kj_derivative.hpp"

namespace zeph {

namespace {

using walker = model::walker;
constexpr double inf = std::numeric_limits<double>::infinity();

unsigned count_original_variables(const model& m) {
  unsigned n = 0;
  for (unsigned i = 0; i < m.number_of_variables(); ++i) {
    if (!m.var(i)->is(ex_original)) continue;
    // Originals must hold indices 0 to n - 1, because kj_generation reads them as m.var(i) for i <
    // n. With 0 and 1 original, 2 not and 3 original, i = 3 meets n = 2 and throws.
    if (n != i)
      throw api_exception(api_data_error,
                          "kj_generation: original variable " + std::to_string(i) + " follows other variables");
    ++n;
  }
  return n;
}

bool has_kj_system(const model& m) {
  for (unsigned i = 0; i < m.number_of_variables(); ++i)
    if (m.var(i)->sem.addinfo == -1) return true;
  return false;
}

// Where a variable bound can be active, the bound multiplier takes up the
// derivative, with the sign of that bound.
interval derivative_range(const interval& bounds) {
  const bool lower = std::isfinite(bounds.inf()), upper = std::isfinite(bounds.sup());
  if (lower && upper) return interval(-inf, inf);
  // The row holds minus the gradient: with only x >= 0, a minimum at the bound has a gradient of
  // at least 0, so the row lies in [-inf, 0].
  if (lower) return interval(-inf, 0.0);
  if (upper) return interval(0.0, inf);
  return interval(0.0, 0.0);
}

}  // namespace

bool kj_generation(model& m, std::time_t deadline, bool (*stop)()) {
  if (has_kj_system(m)) return false;
  const unsigned n = count_original_variables(m);
  const int factor = m.objective_factor();

  std::vector<walker> roots, constraints;
  if (factor != 0) roots.push_back(m.objective());
  for (const walker& c : m.constraints())
    if (c->is(ex_evaluated_constraint) && !c->is(ex_kj_derivative)) constraints.push_back(c);
  roots.insert(roots.end(), constraints.begin(), constraints.end());
  kj_derivative derivative(m, roots);

  // The derivatives first, the multipliers and rows only when all of them
  // are there: a budget that ends on the way leaves the problem's variables
  // and constraints as they were.
  std::vector<std::vector<root_derivative>> partials;
  partials.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    if ((deadline != 0 && std::time(nullptr) >= deadline) || (stop != nullptr && stop()))
      throw kj_budget_spent("the time budget ended after the Karush-John derivatives of " +
                            std::to_string(i) + " of " + std::to_string(n) + " variables");
    partials.push_back(derivative.differentiate(i));
  }

  const walker kappa = m.add_variable("kj_kappa", interval(0.0, 1.0), ex_kj_other);
  kappa->sem.addinfo = -1;
  std::vector<walker> multipliers;
  // With a zero factor the objective is no root, so kappa stays out of this list and index r still
  // matches root r.
  if (factor != 0) multipliers.push_back(kappa);
  for (std::size_t j = 0; j < constraints.size(); ++j)
    multipliers.push_back(m.add_variable("kj_y" + std::to_string(j), interval(-1.0, 1.0), ex_kj_other));
  std::vector<double> weights(multipliers.size(), -1.0);
  if (factor != 0) weights[0] = -static_cast<double>(factor);

  for (unsigned i = 0; i < n; ++i) {
    std::vector<walker> children;
    std::vector<double> coeffs;
    for (const auto& [r, d] : partials[i]) {
      children.push_back(d.expr.empty() ? multipliers[r] : m.shared_nary({multipliers[r], d.expr}, EXPRINFO_PROD));
      coeffs.push_back(weights[r] * d.scale);
    }
    std::vector<root_derivative>().swap(partials[i]);
    // The variable occurs in no root's derivative; a constant 0 row fits every range that
    // derivative_range returns.
    if (children.empty()) {
      children.push_back(m.constant(0.0));
      coeffs.push_back(1.0);
    }
    // A node of its own per variable: its flags and addinfo must not be shared.
    const walker row = m.nary(children, EXPRINFO_SUM, coeffs, basic_alltype(0.0));
    const walker x = m.var(i);
    m.add_constraint(row, derivative_range(x->bounds), "kj_d" + std::to_string(i));
    row->sem.property = ex_kj_derivative;
    row->sem.addinfo = -3 - static_cast<int>(x->node_num);
  }
  return true;
}

void extend_ranges(const model& m, std::vector<interval>& ranges) {
  // The size of ranges is the first node number not covered: 5 ranges and 8 nodes append nodes 5,
  // 6 and 7, leaving narrowed entries untouched.
  for (unsigned k = static_cast<unsigned>(ranges.size()); k < m.number_of_nodes(); ++k)
    ranges.push_back(m.node(k).bounds);
}

}  // namespace zeph
