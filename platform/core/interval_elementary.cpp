// Monotone and piecewise monotone elementary functions of an interval.
#include <algorithm>
#include <cmath>

#include "platform/core/interval.hpp"
#include "platform/core/interval_libm.hpp"

namespace zeph {

namespace {

constexpr double half_pi_up = 0x1.921fb54442d19p0;  // just above pi/2

// The part of x at or above 0, empty when x lies wholly below.
interval nonnegative_part(interval const& x)
{
    interval r = x;
    return r.intersectwith(interval(0.0, directed::infinity));
}

}  // namespace

double interval::mid() const
{
    if (is_empty()) return lo;
    if (lo == -directed::infinity) return hi == directed::infinity ? 0.0 : -DBL_MAX;
    if (hi == directed::infinity) return DBL_MAX;
    double m = 0.5 * (lo + hi);
    // lo + hi overflows only for bounds of one sign near DBL_MAX.
    return std::isinf(m) ? 0.5 * lo + 0.5 * hi : m;
}

interval sqr(interval const& x)
{
    if (x.is_empty()) return x;
    double mig = x.lo >= 0.0 ? x.lo : (x.hi <= 0.0 ? -x.hi : 0.0);
    double mag = std::max(-x.lo, x.hi);
    return interval(directed::mul_down(mig, mig), directed::mul_up(mag, mag));
}

interval abs(interval const& x)
{
    if (x.is_empty()) return x;
    if (x.lo >= 0.0) return x;
    if (x.hi <= 0.0) return -x;
    return interval(0.0, std::max(-x.lo, x.hi));
}

interval sqrt(interval const& x)
{
    interval d = nonnegative_part(x);
    if (d.is_empty()) return d;
    return interval(directed::sqrt_down(d.lo), directed::sqrt_up(d.hi));
}

interval exp(interval const& x)
{
    if (x.is_empty()) return x;
    using libm::basic_error_ulps;
    double l = std::max(libm::lower(std::exp(x.lo), basic_error_ulps), 0.0);
    double h = libm::upper(std::exp(x.hi), basic_error_ulps);
    // exp(x) >= 1 exactly when x >= 0; keeps exp(0) a point.
    if (x.lo >= 0.0) l = std::max(l, 1.0);
    if (x.hi <= 0.0) h = std::min(h, 1.0);
    return interval(l, h);
}

interval log(interval const& x)
{
    interval d = nonnegative_part(x);
    if (d.is_empty()) return d;
    using libm::basic_error_ulps;
    double l = libm::lower(std::log(d.lo), basic_error_ulps);
    double h = libm::upper(std::log(d.hi), basic_error_ulps);
    if (d.lo >= 1.0) l = std::max(l, 0.0);
    if (d.hi <= 1.0) h = std::min(h, 0.0);
    return interval(l, h);
}

// sinh and atan are increasing and keep the sign of their argument.
interval sinh(interval const& x)
{
    if (x.is_empty()) return x;
    using libm::hyperbolic_error_ulps;
    double l = libm::lower(std::sinh(x.lo), hyperbolic_error_ulps);
    double h = libm::upper(std::sinh(x.hi), hyperbolic_error_ulps);
    if (x.lo >= 0.0) l = std::max(l, 0.0);
    if (x.hi <= 0.0) h = std::min(h, 0.0);
    return interval(l, h);
}

interval atan(interval const& x)
{
    if (x.is_empty()) return x;
    using libm::basic_error_ulps;
    double l = std::max(libm::lower(std::atan(x.lo), basic_error_ulps), -half_pi_up);
    double h = std::min(libm::upper(std::atan(x.hi), basic_error_ulps), half_pi_up);
    if (x.lo >= 0.0) l = std::max(l, 0.0);
    if (x.hi <= 0.0) h = std::min(h, 0.0);
    return interval(l, h);
}

interval cosh(interval const& x)
{
    if (x.is_empty()) return x;
    using libm::hyperbolic_error_ulps;
    interval a = abs(x);
    double l = a.lo == 0.0 ? 1.0 : std::max(libm::lower(std::cosh(a.lo), hyperbolic_error_ulps), 1.0);
    return interval(l, libm::upper(std::cosh(a.hi), hyperbolic_error_ulps));
}

interval imin(interval const& a, interval const& b)
{
    if (a.is_empty() || b.is_empty()) return interval::empty();
    return interval(std::min(a.lo, b.lo), std::min(a.hi, b.hi));
}

interval imax(interval const& a, interval const& b)
{
    if (a.is_empty() || b.is_empty()) return interval::empty();
    return interval(std::max(a.lo, b.lo), std::max(a.hi, b.hi));
}

}  // namespace zeph
