#pragma once
// Bounds of a value returned by the C math library. glibc documents at most
// 1 ulp of error for exp, log, sin, cos and atan and 2 ulp for sinh and cosh on
// x86_64; the margins below double that, which costs little and survives a
// libm of lesser quality.

#include "platform/core/interval_rounding.hpp"

namespace zeph::libm {

inline constexpr int basic_error_ulps = 2;
inline constexpr int hyperbolic_error_ulps = 4;

// An infinite value is either exact or an overflow just past DBL_MAX, so it
// moves at most to the nearest finite double.
inline double lower(double v, int ulps)
{
    if (std::isinf(v)) return directed::next_down(v);
    for (int i = 0; i < ulps; ++i) v = directed::next_down(v);
    return v;
}

inline double upper(double v, int ulps)
{
    if (std::isinf(v)) return directed::next_up(v);
    for (int i = 0; i < ulps; ++i) v = directed::next_up(v);
    return v;
}

}  // namespace zeph::libm
