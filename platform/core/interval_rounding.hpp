#pragma once
// Directed rounding of the correctly rounded double operations without touching
// the floating-point environment: the operation runs in round-to-nearest and an
// error-free transformation (2Sum, or an FMA residual) tells on which side of
// the exact result the rounded one lies. Only then is the bound moved by one
// ulp, so exact results (2 * 2, 1 / 4, sqrt(4)) stay points.
//
// Requirement: the SSE rounding mode is round-to-nearest (the default).

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

// The helpers are always inlined: a caller compiled for processors with a
// fused multiply-add then gets the instruction in place of the library call
// (see interval_kernels.cpp).
#define ZEPH_DIRECTED inline __attribute__((always_inline))

namespace zeph::directed {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

// Below this magnitude a product or quotient may have underflowed, so its FMA
// residual can be rounded to zero; such bounds are widened without asking.
inline constexpr double residual_floor = 0x1p-960;

ZEPH_DIRECTED double next_up(double x)
{
    if (!(x < infinity)) return x;  // +inf and NaN stay
    if (x == 0.0) return std::numeric_limits<double>::denorm_min();
    auto bits = std::bit_cast<std::uint64_t>(x);
    return std::bit_cast<double>(x > 0.0 ? bits + 1 : bits - 1);
}

ZEPH_DIRECTED double next_down(double x) { return -next_up(-x); }

enum class toward { down, up };

// One ulp further in the given direction.
template <toward D>
ZEPH_DIRECTED double step(double x)
{
    return D == toward::down ? next_down(x) : next_up(x);
}

// The rounded result r, moved one ulp when err (exact minus r; NaN when
// unknown) says the exact value lies beyond it in direction D.
template <toward D>
ZEPH_DIRECTED double corrected(double r, double err)
{
    bool inside = D == toward::down ? err >= 0.0 : err <= 0.0;
    return inside ? r : step<D>(r);
}

// Bound of a result that came out infinite or NaN. An overflow of finite
// operands lies beyond DBL_MAX but is finite, so its inner bound is DBL_MAX;
// a NaN (inf - inf) could be anything.
template <toward D>
ZEPH_DIRECTED double nonfinite(double r, bool finite_operands)
{
    double const outward = D == toward::down ? -infinity : infinity;
    if (r != r) return outward;
    return (r != outward && finite_operands) ? step<D>(r) : r;
}

template <toward D>
ZEPH_DIRECTED double add(double a, double b)
{
    double s = a + b;
    if (!std::isfinite(s)) return nonfinite<D>(s, std::isfinite(a) && std::isfinite(b));
    double bb = s - a;  // Knuth's 2Sum: the exact error of s
    return corrected<D>(s, (a - (s - bb)) + (b - bb));
}

// Products follow the interval convention 0 * inf = 0: a zero bound of a
// factor is a real zero, and the hull of the finite products is what counts.
template <toward D>
ZEPH_DIRECTED double mul(double a, double b)
{
    double p = a * b;
    if (!std::isfinite(p)) return p != p ? 0.0 : nonfinite<D>(p, std::isfinite(a) && std::isfinite(b));
    if (std::fabs(p) < residual_floor) return (a == 0.0 || b == 0.0) ? p : step<D>(p);
    return corrected<D>(p, std::fma(a, b, -p));
}

// Sign of (a / b - q) for q = fl(a / b) as a double of that sign; NaN when
// it cannot be told.
ZEPH_DIRECTED double quotient_error_sign(double a, double b, double q)
{
    if (std::isinf(a) || std::isinf(b) || a == 0.0) return 0.0;
    if (std::fabs(q) < residual_floor) return std::numeric_limits<double>::quiet_NaN();
    if (std::fabs(a) < residual_floor) {
        if (std::fabs(b) >= 0x1p300) return std::numeric_limits<double>::quiet_NaN();
        // Scaling both by a power of two is exact and leaves q unchanged.
        a *= 0x1p600;
        b *= 0x1p600;
    }
    double r = std::fma(-q, b, a);  // a - q b, exact here
    if (r == 0.0) return 0.0;
    return ((r > 0.0) == (b > 0.0)) ? 1.0 : -1.0;
}

// Callers never divide by a zero bound.
template <toward D>
ZEPH_DIRECTED double div(double a, double b)
{
    double q = a / b;
    if (!std::isfinite(q)) return nonfinite<D>(q, std::isfinite(a) && std::isfinite(b));
    return corrected<D>(q, quotient_error_sign(a, b, q));
}

// Square root of a >= 0.
template <toward D>
ZEPH_DIRECTED double root(double a)
{
    double s = std::sqrt(a);
    if (a == 0.0 || std::isinf(a)) return s;
    if (a < residual_floor) return step<D>(s);
    return corrected<D>(s, std::fma(-s, s, a));
}

ZEPH_DIRECTED double add_down(double a, double b) { return add<toward::down>(a, b); }
ZEPH_DIRECTED double add_up(double a, double b) { return add<toward::up>(a, b); }
ZEPH_DIRECTED double sub_down(double a, double b) { return add<toward::down>(a, -b); }
ZEPH_DIRECTED double sub_up(double a, double b) { return add<toward::up>(a, -b); }
ZEPH_DIRECTED double mul_down(double a, double b) { return mul<toward::down>(a, b); }
ZEPH_DIRECTED double mul_up(double a, double b) { return mul<toward::up>(a, b); }
ZEPH_DIRECTED double div_down(double a, double b) { return div<toward::down>(a, b); }
ZEPH_DIRECTED double div_up(double a, double b) { return div<toward::up>(a, b); }
ZEPH_DIRECTED double sqrt_down(double a) { return root<toward::down>(a); }
ZEPH_DIRECTED double sqrt_up(double a) { return root<toward::up>(a); }

}  // namespace zeph::directed
