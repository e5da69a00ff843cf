#pragma once
// Reference values of expression-graph nodes in high precision: the value of
// one node from its children's values, and the values of every node of a
// model at a point. A value is NaN where the function is undefined (outside
// its domain or at a pole), so a test can tell which points the model is
// defined at.

#include <vector>

#include "platform/core/model.hpp"
#include "tests/support/mpfr_real.hpp"

namespace zeph::test {

// The value of operator node n from the values of its children in child
// order (variables and constants carry no operator). The kinds are those the
// local evaluation and the interval evaluators compute, with the meaning the
// system gives them: x^y is exp(y log x), arctan2 is the angle in [-pi, pi].
mpfr_real mpfr_node_value(expression_node const& n, std::vector<mpfr_real> const& children);

// Values of every node of m at point x (one value per variable), by node
// number.
std::vector<mpfr_real> mpfr_model_values(model const& m, std::vector<double> const& x);

// a < b, a <= b for values that are not NaN.
bool less(mpfr_real const& a, mpfr_real const& b);
bool less_equal(mpfr_real const& a, mpfr_real const& b);

}  // namespace zeph::test
