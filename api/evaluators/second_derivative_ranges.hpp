#pragma once
// Ranges of the second derivatives of the special one-argument kinds, which
// the Hessian sweep needs beyond the values and first derivatives of the
// shared node math.

#include "platform/core/interval.hpp"

namespace zeph {

// Range of c (2 + c x) exp(c x), the second derivative of x exp(c x), over x.
interval xexp_second_derivative_range(interval const& x, double c);

// Range over x >= 0 of the second derivative of -2 sinh(c sqrt(x)) / sqrt(x)
// (limit -c^5/30 at 0).
interval sinhsqrt_second_derivative_range(interval const& x, double c);

}  // namespace zeph
