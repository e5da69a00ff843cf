#pragma once

#include <string_view>

#include "platform/services/gams_affine.hpp"

namespace zeph::gams {

// The value a decimal literal denotes ([+|-] digits [. digits] [e [+|-]
// digits]) as a form of the algebra: the double itself when the literal is
// one, otherwise nodes over exact doubles (its digits, then divided or
// multiplied by powers of ten) whose interval value encloses the literal and
// whose double value is the nearest double or next to it.
affine decimal_value(std::string_view text, affine_algebra& alg);

}  // namespace zeph::gams
