#pragma once

#include <vector>

#include "platform/core/interval.hpp"

namespace zeph {

// Every x with a * x = b for some a in `denominator` and b in `numerator`, as
// zero, one or two disjoint intervals in increasing order (the whole line when
// both hold 0). Unlike plain interval division it keeps the gap that opens when
// the denominator straddles 0, which is what lets a Newton step split a box.
std::vector<interval> extended_division(const interval& numerator, const interval& denominator);

}  // namespace zeph
