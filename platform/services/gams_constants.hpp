#pragma once

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"
#include "platform/services/gams_ast.hpp"

namespace zeph::gams {

// A copy of e in which every scalar named is replaced by a copy of its
// present value, so that later assignments to the scalar leave it alone.
expr_ptr with_scalar_values(const expr& e, const problem& p);

// The rigorous enclosure of a constant expression (numbers, scalars of p,
// pi, functions): a point where its value is an exact double, otherwise
// outward-rounded bounds. Raises "file:line: message" for a variable in it
// and for a value that is undefined.
interval constant_enclosure(const expr& e, const problem& p);

// The interval value of the node over the variables' bounds (empty where it
// has none).
interval node_enclosure(model::walker root);

}  // namespace zeph::gams
