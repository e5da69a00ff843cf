#pragma once
// Closed interval of doubles in which every enclosure of the system is computed.
//
// Soundness contract: every operation returns an interval that contains the
// exact result for every choice of points in its operands. The empty interval
// has NaN bounds and propagates through every operation.
//
// Normal form (kept by every operation): empty, or lo <= hi with hi never
// -infinity and lo never +infinity; [-inf, -DBL_MAX] stands for the point
// -infinity and [DBL_MAX, +inf] for +infinity.

#include <cfloat>
#include <cstddef>
#include <iosfwd>
#include <limits>
#include <type_traits>

#include "platform/core/interval_rounding.hpp"

namespace zeph {

// Plain pair of bounds without invariant, from which an interval is built.
struct interval_st {
    double lo;
    double hi;
};

class interval {
public:
    // The bounds are public: the evaluators read and write them directly.
    double lo;
    double hi;

    interval() : lo(0.0), hi(0.0) {}
    interval(double d) : interval(d, d) {}
    interval(double l, double h) : lo(l), hi(h) { normalise(); }
    interval(interval_st const& s) : interval(s.lo, s.hi) {}

    double inf() const { return lo; }
    double sup() const { return hi; }
    bool is_empty() const { return lo != lo; }
    bool contains(double d) const { return lo <= d && d <= hi; }

    interval& intersectwith(interval const& o)
    {
        if (is_empty() || o.is_empty()) return *this = empty();
        double l = lo >= o.lo ? lo : o.lo;
        double h = hi <= o.hi ? hi : o.hi;
        lo = l;
        hi = h;
        normalise();
        return *this;
    }

    interval& hullwith(interval const& o)
    {
        if (is_empty()) return *this = o;
        if (o.is_empty()) return *this;
        lo = lo <= o.lo ? lo : o.lo;
        hi = hi >= o.hi ? hi : o.hi;
        normalise();
        return *this;
    }

    interval operator-() const { return interval(-hi, -lo); }

    // Upper bound of hi - lo (NaN for the empty interval).
    double width() const { return is_empty() ? lo : directed::sub_up(hi, lo); }
    double diam() const { return width(); }
    // A finite point inside the interval, also when it is unbounded.
    double mid() const;
    // A split point: finite, and strictly inside every interval that is not a
    // point (unbounded ones included), so that both halves are proper parts.
    // A point interval gives its point; the empty interval gives NaN.
    double safeguarded_mid() const;
    // x := x^n in place, as power(x, n).
    interval& ipow(int n);

    // Significant digits of the interval output; returns the previous setting.
    static int precision(int digits);
    static int precision();

    interval& operator+=(interval const& o);
    interval& operator-=(interval const& o);
    interval& operator*=(interval const& o);
    interval& operator/=(interval const& o);

    static interval empty()
    {
        interval r;
        r.lo = r.hi = std::numeric_limits<double>::quiet_NaN();
        return r;
    }

private:
    struct raw_tag {};
    // Bounds already known to be in normal form.
    interval(double l, double h, raw_tag) : lo(l), hi(h) {}

    void normalise()
    {
        if (!(lo <= hi)) {
            lo = hi = std::numeric_limits<double>::quiet_NaN();
        } else if (hi < -DBL_MAX) {
            hi = -DBL_MAX;
        } else if (lo > DBL_MAX) {
            lo = DBL_MAX;
        }
    }

    friend interval operator+(interval const& a, interval const& b);
    friend interval operator-(interval const& a, interval const& b);
};

// true unless the interval equals the point interval of d (both empty counts as equal).
template <class T>
    requires std::is_arithmetic_v<T>
bool operator!=(interval const& x, T const& d)
{
    interval p(static_cast<double>(d));
    if (x.is_empty() && p.is_empty()) return false;
    return !(x.lo == p.lo && x.hi == p.hi);
}

__attribute__((always_inline)) inline interval operator+(interval const& a, interval const& b)
{
    if (a.is_empty() || b.is_empty()) return interval::empty();
    return interval(directed::add_down(a.lo, b.lo), directed::add_up(a.hi, b.hi),
                    interval::raw_tag{});
}

__attribute__((always_inline)) inline interval operator-(interval const& a, interval const& b)
{
    if (a.is_empty() || b.is_empty()) return interval::empty();
    return interval(directed::sub_down(a.lo, b.hi), directed::sub_up(a.hi, b.lo),
                    interval::raw_tag{});
}

namespace detail {

// Multiplication and division run through one of two compiled variants of
// the same code: one for processors with a fused multiply-add instruction and
// one for every x86_64 processor (where fma is a library call). The variant
// is chosen on first use (interval_kernels.cpp).
using interval_kernel = interval (*)(interval const&, interval const&);
extern interval_kernel multiply_kernel;
extern interval_kernel divide_kernel;
// c x for a finite nonzero c: the sign of c decides the bounds at once.
extern interval (*scale_kernel)(double c, interval const& x);
// See sum_of_terms and scaled_terms.
extern interval (*sum_kernel)(interval acc, double const* c, std::size_t k, interval const* values,
                              unsigned const* index);
extern void (*terms_kernel)(double const* c, std::size_t k, interval const* values, interval* out);

// Switches to the fused variant (true) or the generic one (false); false when
// the fused variant was asked for and the processor lacks the instruction.
// For tests that check both variants.
bool use_fused_multiply_add(bool fused);

}  // namespace detail

inline interval operator*(interval const& a, interval const& b) { return detail::multiply_kernel(a, b); }

// The same result as multiplying by the point interval of c (the form of
// coefficient products), without the case analysis of two intervals.
inline interval operator*(double c, interval const& x)
{
    if (c != 0.0 && c - c == 0.0) return detail::scale_kernel(c, x);
    return detail::multiply_kernel(interval(c), x);
}
inline interval operator*(interval const& x, double c) { return c * x; }

// acc + c_0 x_0 + ... + c_{k-1} x_{k-1}, added one term at a time, each term
// c_i * x_i (x_i itself where c_i = 1): the bounds of that fold of the
// operators, in one call. x_i is values[index[i]], or values[i] when index
// is null.
inline interval sum_of_terms(interval acc, double const* c, std::size_t k, interval const* values,
                             unsigned const* index = nullptr)
{
    return detail::sum_kernel(acc, c, k, values, index);
}

// out[i] = c_i * values[i] (values[i] itself where c_i = 1), each as the
// operator gives it, for i < k.
inline void scaled_terms(double const* c, std::size_t k, interval const* values, interval* out)
{
    detail::terms_kernel(c, k, values, out);
}

// A divisor holding 0 gives the hull of the quotients over its nonzero points:
// a half-line when 0 is one of its bounds and the numerator keeps one sign,
// the whole line otherwise. The divisor [0, 0] has no such point; it gives the
// whole line rather than the empty set, so that no box is ever discarded
// because a denominator vanished identically.
inline interval operator/(interval const& a, interval const& b) { return detail::divide_kernel(a, b); }

inline interval& interval::operator+=(interval const& o) { return *this = *this + o; }
inline interval& interval::operator-=(interval const& o) { return *this = *this - o; }
inline interval& interval::operator*=(interval const& o) { return *this = *this * o; }
inline interval& interval::operator/=(interval const& o) { return *this = *this / o; }

// Ranges of the elementary functions over the argument. Domain-restricted
// functions (sqrt, log, pow) keep the part of the argument inside their domain
// and give the empty interval only when nothing is left.
interval sqr(interval const& x);
interval sqrt(interval const& x);
interval abs(interval const& x);
interval exp(interval const& x);
interval log(interval const& x);
interval sin(interval const& x);
interval cos(interval const& x);
interval sinh(interval const& x);
interval cosh(interval const& x);
interval atan(interval const& x);
// tan over one branch; an argument that may hold a pole gives the whole line.
interval tan(interval const& x);
// asin and acos over the part of the argument inside [-1, 1]; empty when
// nothing is left.
interval asin(interval const& x);
interval acos(interval const& x);
// x^y = exp(y log x) over the points x >= 0 (0^y = 0 for y > 0).
interval pow(interval const& x, interval const& y);
// x^n for an integer n, negative n and negative x included.
interval power(interval const& x, int n);
// a^n for a >= 0 and n >= 1, rounded down and up: one end of a power
// where only one is needed.
double power_down(double a, unsigned long long n);
double power_up(double a, unsigned long long n);
interval imin(interval const& a, interval const& b);
interval imax(interval const& a, interval const& b);

// "[lo, hi]" with the bounds rounded outward to interval::precision() digits;
// see docs/intervals.md for the words used for special intervals.
std::ostream& operator<<(std::ostream& os, interval const& x);

}  // namespace zeph
