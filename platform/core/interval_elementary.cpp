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

double exp_of(double v) { return std::exp(v); }
double log_of(double v) { return std::log(v); }
double sinh_of(double v) { return std::sinh(v); }
double atan_of(double v) { return std::atan(v); }

// [f(lo), f(hi)] for an increasing libm function f, moved out by its error.
interval increasing_image(double (*f)(double), interval const& x, int ulps)
{
    return interval(libm::lower(f(x.lo), ulps), libm::upper(f(x.hi), ulps));
}

// For an increasing f with f(p) = v exactly, f stays >= v on x >= p and <= v
// on x <= p, which the libm margin alone would blur (exp(0) stays 1).
interval pinned(interval r, interval const& x, double p, double v)
{
    if (x.lo >= p) r.lo = std::max(r.lo, v);
    if (x.hi <= p) r.hi = std::min(r.hi, v);
    return r;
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
    interval r = pinned(increasing_image(exp_of, x, libm::basic_error_ulps), x, 0.0, 1.0);
    return r.intersectwith(interval(0.0, directed::infinity));
}

interval log(interval const& x)
{
    interval d = nonnegative_part(x);
    if (d.is_empty()) return d;
    return pinned(increasing_image(log_of, d, libm::basic_error_ulps), d, 1.0, 0.0);
}

interval sinh(interval const& x)
{
    if (x.is_empty()) return x;
    return pinned(increasing_image(sinh_of, x, libm::hyperbolic_error_ulps), x, 0.0, 0.0);
}

interval atan(interval const& x)
{
    if (x.is_empty()) return x;
    interval r = pinned(increasing_image(atan_of, x, libm::basic_error_ulps), x, 0.0, 0.0);
    return r.intersectwith(interval(-half_pi_up, half_pi_up));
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
