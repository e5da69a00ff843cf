#pragma once

#include "platform/services/gams_affine.hpp"
#include "platform/services/gams_ast.hpp"

namespace zeph::gams {

class expression_builder;

// name(args...) on the node kinds; a function without a matching kind is
// refused with a message naming it.
affine build_call(const expr& call, expression_builder& b);

// base ** exponent: the real power, defined for a nonnegative base. It
// becomes an integer power only where the base cannot be negative, so that
// the model is not extended where the problem is undefined.
affine build_power(const expr& power, expression_builder& b);

}  // namespace zeph::gams
