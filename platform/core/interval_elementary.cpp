// Monotone and piecewise monotone elementary functions of an interval.
#include <algorithm>
#include <cmath>

#include "platform/core/interval.hpp"
#include "platform/core/interval_libm.hpp"

namespace zeph {

namespace {

constexpr double half_pi_up = 0x1.921fb54442d19p0;  // just above pi/2
constexpr double pi_up = 0x1.921fb54442d19p1;       // just above pi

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
double asin_of(double v) { return std::asin(v); }
double acos_of(double v) { return std::acos(v); }

// The part of x inside [-1, 1], the domain of asin and acos.
interval unit_part(interval const& x)
{
    interval r = x;
    return r.intersectwith(interval(-1.0, 1.0));
}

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

double interval::safeguarded_mid() const
{
    if (is_empty() || lo == hi) return lo;
    if (lo == -directed::infinity && hi == directed::infinity) return 0.0;
    // A half-line: a finite point on the far side of the finite bound.
    if (hi == directed::infinity) return lo < 0.0 ? 0.0 : std::min(2.0 * lo + 1.0, DBL_MAX);
    if (lo == -directed::infinity) return hi > 0.0 ? 0.0 : std::max(2.0 * hi - 1.0, -DBL_MAX);
    double m = mid();
    if (lo < m && m < hi) return m;
    // The midpoint rounded onto a bound: take the next double inside, or lo
    // when lo and hi are neighbours and nothing lies between them.
    double next = directed::next_up(lo);
    return next < hi ? next : lo;
}

interval& interval::ipow(int n) { return *this = power(*this, n); }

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

interval asin(interval const& x)
{
    interval d = unit_part(x);
    if (d.is_empty()) return d;
    interval r = pinned(increasing_image(asin_of, d, libm::basic_error_ulps), d, 0.0, 0.0);
    return r.intersectwith(interval(-half_pi_up, half_pi_up));
}

// acos decreases: its range over d is [acos(d.hi), acos(d.lo)]; acos(1) = 0
// exactly, and acos never leaves [0, pi].
interval acos(interval const& x)
{
    interval d = unit_part(x);
    if (d.is_empty()) return d;
    using libm::basic_error_ulps;
    interval r(libm::lower(acos_of(d.hi), basic_error_ulps), libm::upper(acos_of(d.lo), basic_error_ulps));
    if (d.lo == 1.0) r.hi = 0.0;
    return r.intersectwith(interval(0.0, pi_up));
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
