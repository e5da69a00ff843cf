// sin and cos of an interval. The range is the hull of the values at the two
// ends and at every extremum inside; an extremum j * pi/2 counts as inside
// whenever the outward-rounded quotient x / (pi/2) cannot rule it out, so a
// point near a quadrant boundary can only widen the result, never lose a value.
#include <algorithm>
#include <cmath>

#include "platform/core/interval.hpp"
#include "platform/core/interval_libm.hpp"

namespace zeph {

namespace {

// pi/2 lies strictly between these two neighbouring doubles.
interval const half_pi(0x1.921fb54442d18p0, 0x1.921fb54442d19p0);

// The least and the greatest real multiple of pi/2 that lo and hi can be:
// the bounds of interval(lo) / half_pi and interval(hi) / half_pi, each the
// one quotient that gives them, without the division's case analysis.
double quarter_turns_down(double lo)
{
    return directed::div_down(lo, lo >= 0.0 ? half_pi.hi : half_pi.lo);
}
double quarter_turns_up(double hi)
{
    return directed::div_up(hi, hi >= 0.0 ? half_pi.lo : half_pi.hi);
}

// Beyond this the quadrant of a bound is no longer worth working out.
constexpr double reduction_limit = 0x1p45;

// sin has its extrema at the odd multiples of pi/2, cos at the even ones;
// the extremum at j * pi/2 is +1 when (j - phase) % 4 == 0 and -1 otherwise.
enum class phase : long long { cos = 0, sin = 1 };

// Enclosure of f(v); f(0) is exact (0 for sin, 1 for cos) and stays a point.
interval value_at(double v, double (*f)(double))
{
    double fv = f(v);
    if (v == 0.0) return interval(fv);
    using libm::basic_error_ulps;
    return interval(libm::lower(fv, basic_error_ulps), libm::upper(fv, basic_error_ulps));
}

interval periodic(interval const& x, double (*f)(double), phase ph)
{
    if (x.is_empty()) return x;
    interval const whole(-1.0, 1.0);
    bool bounded_span = x.lo == x.hi || (std::max(-x.lo, x.hi) <= reduction_limit);
    if (!bounded_span) return whole;

    interval r = value_at(x.lo, f);
    r.hullwith(value_at(x.hi, f));
    double l = r.lo, h = r.hi;

    if (x.lo != x.hi) {
        double first = std::ceil(quarter_turns_down(x.lo));
        double last = std::floor(quarter_turns_up(x.hi));
        if (last - first >= 3.0) return whole;
        for (auto j = static_cast<long long>(first); j <= static_cast<long long>(last); ++j) {
            long long k = j - static_cast<long long>(ph);
            if (k % 2 != 0) continue;
            if (((k % 4) + 4) % 4 == 0) {
                h = 1.0;
            } else {
                l = -1.0;
            }
        }
    }
    return interval(std::max(l, -1.0), std::min(h, 1.0));
}

double sin_of(double v) { return std::sin(v); }
double cos_of(double v) { return std::cos(v); }
double tan_of(double v) { return std::tan(v); }

}  // namespace

interval sin(interval const& x) { return periodic(x, sin_of, phase::sin); }
interval cos(interval const& x) { return periodic(x, cos_of, phase::cos); }

// tan increases on each branch between two poles, the odd multiples of pi/2.
// A double is never a pole, so a point argument has a finite value; otherwise
// an odd j * pi/2 that the outward-rounded quotient x / (pi/2) cannot rule
// out of x may be a pole inside, and the range is the whole line.
interval tan(interval const& x)
{
    if (x.is_empty()) return x;
    interval const whole(-directed::infinity, directed::infinity);
    if (x.lo == x.hi) return std::isinf(x.lo) ? whole : value_at(x.lo, tan_of);
    if (std::max(-x.lo, x.hi) > reduction_limit) return whole;
    double first = std::ceil(quarter_turns_down(x.lo));
    double last = std::floor(quarter_turns_up(x.hi));
    for (auto j = static_cast<long long>(first); j <= static_cast<long long>(last); ++j)
        if (j % 2 != 0) return whole;
    interval r = value_at(x.lo, tan_of);
    r.hullwith(value_at(x.hi, tan_of));
    return r;
}

}  // namespace zeph
