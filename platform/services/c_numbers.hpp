#pragma once
// Numbers and names as the C writers print them.

#include <ostream>
#include <string>

#include "platform/core/model.hpp"

namespace zeph_rm {

// A double as a C constant that reads back to the same value; infinities as
// HUGE_VAL, NaN as NAN (both from math.h).
void write_c_number(std::ostream& out, double v);
// v with 10 significant digits, rounded in the given direction (FE_DOWNWARD,
// FE_UPWARD, FE_TONEAREST), so that a printed bound stays a bound.
std::string rounded_decimal(double v, int rounding);
// v with 17 significant digits, which read back to the very double.
std::string exact_decimal(double v);
// The variable's name, or "x<index>" when it has none.
std::string variable_label(zeph::model const& m, unsigned index);

}  // namespace zeph_rm
