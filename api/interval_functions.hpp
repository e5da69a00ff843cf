#pragma once
// Small interval functions and printers that the evaluators share.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "api/std_printers.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

inline interval ipow(interval const& x, int n) { return power(x, n); }

// Enclosure of the two-argument arc tangent (angle of the point (b, a)) over
// the box a x b, in [-pi, pi]. The angle is taken in the half plane the box
// lies in, so a negative b gives angles beyond +-pi/2 rather than those of
// a / b; only a box that meets the branch cut (b <= 0 at a = 0 with a of both
// signs, or a box around the origin) gets the whole range.
inline interval atan2(interval const& a, interval const& b)
{
    if (a.is_empty() || b.is_empty()) return interval::empty();
    interval const pi(0x1.921fb54442d18p1, 0x1.921fb54442d19p1);
    interval const half_pi(0x1.921fb54442d18p0, 0x1.921fb54442d19p0);
    interval const whole(-pi.hi, pi.hi);
    if (b.lo > 0.0) return atan(a / b);
    if (b.hi < 0.0) {
        if (a.lo >= 0.0) return atan(a / b) + pi;
        if (a.hi < 0.0) return atan(a / b) - pi;
        return whole;
    }
    // b holds 0: measure the angle from the vertical axis instead.
    if (a.lo >= 0.0) return half_pi - atan(b / a);
    if (a.hi < 0.0) return -half_pi - atan(b / a);
    return whole;
}

inline interval gauss(interval const& x) { return exp(-sqr(x)); }

template <class T>
std::string convert_to_str(T const& value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace zeph
