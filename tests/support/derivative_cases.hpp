#pragma once
// Functions of two variables, one per node kind that the derivative
// evaluators support, each built as an expression graph and written again
// over hyperdual numbers as the independent reference.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/model.hpp"
#include "tests/support/hyperdual.hpp"

namespace zeph::test {

struct derivative_case {
  std::string name;
  int kind;  // the kind of the root node
  interval x, y;
  std::function<model::walker(model&, model::walker, model::walker)> build;
  std::function<hyperdual(hyperdual const&, hyperdual const&)> reference;
};

std::vector<derivative_case> const& derivative_cases();

// Names the case in parameterised test output.
std::string case_name(derivative_case const& c);
void PrintTo(derivative_case const& c, std::ostream* os);

}  // namespace zeph::test
