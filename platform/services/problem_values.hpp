#pragma once
// Values and ranges of the model's variables as the problem's own variables,
// which differ by the variables' anchors (model::anchor).

#include <string>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph_rm {

// The problem's value of variable index where the model's variable is v:
// with 17 significant digits where that value is a double (they read back
// to it), otherwise with every digit of anchor + v, so that a printed point
// is the certified one exactly.
std::string problem_value(zeph::model const& m, unsigned index, double v);
// The problem's range of variable index where the model's variable lies in
// r, rounded outward.
zeph::interval problem_range(zeph::model const& m, unsigned index, zeph::interval const& r);
// Every digit of a + b.
std::string exact_sum_decimal(double a, double b);

}  // namespace zeph_rm
