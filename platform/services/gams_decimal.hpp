#pragma once

#include <string>
#include <string_view>

#include "platform/services/gams_affine.hpp"

namespace zeph::gams {

// 10^k for 0 <= k <= largest_exact_power_of_ten, where it is exact.
inline constexpr int largest_exact_power_of_ten = 22;
double power_of_ten(int k);

// The value a decimal literal denotes ([+|-] digits [. digits] [e [+|-]
// digits]) as a form of the algebra: the double itself when the literal is
// one, otherwise nodes over exact doubles (its digits, then divided or
// multiplied by powers of ten) whose interval value encloses the literal and
// whose double value is the nearest double or next to it.
// With a shift, the value times 10^shift.
affine decimal_value(std::string_view text, affine_algebra& alg, int shift = 0);

// A literal as sign, digits without leading and trailing zeros (empty for
// 0) and the power of ten they are scaled by.
struct decimal_parts {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};
decimal_parts decimal_parts_of(std::string_view text);

}  // namespace zeph::gams
