#pragma once
// Numbers and names as the C writers print them.

#include <ostream>
#include <string>

#include "platform/core/model.hpp"

namespace zeph_rm {

// A double as a C constant that reads back to the same value; infinities as
// HUGE_VAL, NaN as NAN (both from math.h).
void write_c_number(std::ostream& out, double v);
// The variable's name, or "x<index>" when it has none.
std::string variable_label(zeph::model const& m, unsigned index);

}  // namespace zeph_rm
