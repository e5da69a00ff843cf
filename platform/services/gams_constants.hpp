#pragma once

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"
#include "platform/services/gams_ast.hpp"

namespace zeph::gams {

// The rigorous enclosure of a constant expression (numbers, scalars of p,
// pi, functions): a point where its value is an exact double, otherwise
// outward-rounded bounds. Raises "file:line: message" for a variable in it
// and for a value that is undefined.
interval constant_enclosure(const expr& e, const problem& p);

// The interval value of the node over the variables' bounds (empty where it
// has none).
interval node_enclosure(model::walker root);

}  // namespace zeph::gams
