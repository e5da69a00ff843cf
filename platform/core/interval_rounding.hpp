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

namespace zeph::directed {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

// Below this magnitude a product or quotient may have underflowed, so its FMA
// residual can be rounded to zero; such bounds are widened without asking.
inline constexpr double residual_floor = 0x1p-960;

inline double next_up(double x)
{
    if (!(x < infinity)) return x;  // +inf and NaN stay
    if (x == 0.0) return std::numeric_limits<double>::denorm_min();
    auto bits = std::bit_cast<std::uint64_t>(x);
    return std::bit_cast<double>(x > 0.0 ? bits + 1 : bits - 1);
}

inline double next_down(double x) { return -next_up(-x); }

// Bounds of a result that came out infinite or NaN. An overflow of finite
// operands lies beyond DBL_MAX but is finite, so the inner bound is DBL_MAX;
// a NaN (inf - inf, 0 * inf outside the cases that define it) could be anything.
inline double overflow_down(double r, bool finite_operands)
{
    if (r != r) return -infinity;
    return (r > 0.0 && finite_operands) ? DBL_MAX : r;
}

inline double overflow_up(double r, bool finite_operands)
{
    if (r != r) return infinity;
    return (r < 0.0 && finite_operands) ? -DBL_MAX : r;
}

// Exact error of s = fl(a + b) (Knuth's 2Sum); NaN only when an intermediate
// overflowed, which the callers treat as "unknown".
inline double sum_error(double a, double b, double s)
{
    double bb = s - a;
    return (a - (s - bb)) + (b - bb);
}

inline double add_down(double a, double b)
{
    double s = a + b;
    if (!std::isfinite(s)) return overflow_down(s, std::isfinite(a) && std::isfinite(b));
    return sum_error(a, b, s) >= 0.0 ? s : next_down(s);
}

inline double add_up(double a, double b)
{
    double s = a + b;
    if (!std::isfinite(s)) return overflow_up(s, std::isfinite(a) && std::isfinite(b));
    return sum_error(a, b, s) <= 0.0 ? s : next_up(s);
}

inline double sub_down(double a, double b) { return add_down(a, -b); }
inline double sub_up(double a, double b) { return add_up(a, -b); }

// Products follow the interval convention 0 * inf = 0: a zero bound of a
// factor is a real zero, and the hull of the finite products is what counts.
inline double mul_down(double a, double b)
{
    double p = a * b;
    if (!std::isfinite(p)) {
        if (p != p) return 0.0;
        return overflow_down(p, std::isfinite(a) && std::isfinite(b));
    }
    if (std::fabs(p) < residual_floor) return (a == 0.0 || b == 0.0) ? p : next_down(p);
    return std::fma(a, b, -p) >= 0.0 ? p : next_down(p);
}

inline double mul_up(double a, double b)
{
    double p = a * b;
    if (!std::isfinite(p)) {
        if (p != p) return 0.0;
        return overflow_up(p, std::isfinite(a) && std::isfinite(b));
    }
    if (std::fabs(p) < residual_floor) return (a == 0.0 || b == 0.0) ? p : next_up(p);
    return std::fma(a, b, -p) <= 0.0 ? p : next_up(p);
}

// Sign of (a / b - q) for q = fl(a / b): +1 above, -1 below, 0 exact, 2 unknown.
inline int quotient_error_sign(double a, double b, double q)
{
    if (std::isinf(a) || std::isinf(b) || a == 0.0) return 0;
    if (std::fabs(q) < residual_floor) return 2;
    if (std::fabs(a) < residual_floor) {
        if (std::fabs(b) >= 0x1p300) return 2;
        // Scaling both by a power of two is exact and leaves q unchanged.
        a *= 0x1p600;
        b *= 0x1p600;
    }
    double r = std::fma(-q, b, a);  // a - q b, exact here
    if (r == 0.0) return 0;
    return ((r > 0.0) == (b > 0.0)) ? 1 : -1;
}

// Callers never divide by a zero bound.
inline double div_down(double a, double b)
{
    double q = a / b;
    if (!std::isfinite(q)) return overflow_down(q, std::isfinite(a) && std::isfinite(b));
    int s = quotient_error_sign(a, b, q);
    return (s == 0 || s == 1) ? q : next_down(q);
}

inline double div_up(double a, double b)
{
    double q = a / b;
    if (!std::isfinite(q)) return overflow_up(q, std::isfinite(a) && std::isfinite(b));
    int s = quotient_error_sign(a, b, q);
    return (s == 0 || s == -1) ? q : next_up(q);
}

// Square roots of a >= 0.
inline double sqrt_down(double a)
{
    double s = std::sqrt(a);
    if (a == 0.0 || std::isinf(a)) return s;
    if (a < residual_floor) return next_down(s);
    return std::fma(-s, s, a) >= 0.0 ? s : next_down(s);
}

inline double sqrt_up(double a)
{
    double s = std::sqrt(a);
    if (a == 0.0 || std::isinf(a)) return s;
    if (a < residual_floor) return next_up(s);
    return std::fma(-s, s, a) <= 0.0 ? s : next_up(s);
}

}  // namespace zeph::directed
