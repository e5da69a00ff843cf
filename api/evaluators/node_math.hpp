#pragma once
// Mathematics shared by the evaluators of the node kinds: the pieces every
// evaluator encloses or differentiates the same way.

#include "platform/core/interval.hpp"

namespace zeph {

// (c - b + a)^2 + (4a) b, evaluated in exactly this order so that every
// evaluator gets the same enclosure.
interval flb(interval const& a, interval const& b, interval const& c);

// The part of c nearest to b - a: where the edge minimum of `flb` lies when
// its third argument is the free one.
interval asqr_find_f1min(interval const& a, interval const& b,
                         interval const& c);

// (c x)^n with the cheap special cases of small exponents; n = 0 is [1,1]
// without looking at x. The exponent is wide so that a derivative's n - 1 of
// the smallest int needs no overflowing int arithmetic.
interval __power(double c, interval const& x, long long n);

// x^n for exponents beyond the int range as well (a derivative lowers the
// exponent of a node by one or two).
interval wide_power(interval const& x, long long n);

// Enclosure of (a - b + c)^2 + 4ab over the box A x B x C. The edge/corner
// construction is only valid where the function grows with a
// (a + b + c >= 0 over the box); elsewhere the natural extension is used.
interval asqr_range(interval const& A, interval const& B, interval const& C);

// Range of x exp(c x) over x: monotone pieces meet at the turning point -1/c.
interval xexp_range(interval const& x, double c);

// Range of the derivative (1 + c x) exp(c x) of x exp(c x) over x.
interval xexp_derivative_range(interval const& x, double c);

// Range of x log(x) over the positive part of x (empty where x < 0). The
// value at 0 is the limit 0, so a range reaching 0 stays finite; the least
// value -1/e lies at x = 1/e.
interval xlogx_range(interval const& x);

// Range of log(1 + t) / t over the part of t above -1 (empty where t <= -1),
// with the limit 1 at t = 0. The function falls from +inf at -1 towards 0
// and lies between 1 and 1 / (1 + t), bounds that stay tight for small t,
// where log(1 + t) rounded would not.
interval log1p_ratio_range(interval const& t);

// Range of -2 sinh(c sqrt(x)) / sqrt(x) over x (x >= 0; the value at 0 is
// the limit -2c). The function is monotone in x.
interval sinhsqrt_range(interval const& x, double c);

// Range of the derivative of -2 sinh(c sqrt(x)) / sqrt(x) over x (limit
// -c^3/3 at 0); it is monotone in x as well.
interval sinhsqrt_derivative_range(interval const& x, double c);

// Sign of an interval as an interval: [1,1], [-1,-1] or [-1,1] (also for an
// interval touching 0, where the derivative of abs is undecided).
interval sign_range(interval const& u);

// The interval between 0 and the interval c (hull of 0 and c).
interval hull_with_zero(interval const& c);

}  // namespace zeph
