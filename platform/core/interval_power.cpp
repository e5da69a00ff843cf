// Powers: integer exponents by repeated outward-rounded multiplication (exact
// where the products are), real exponents through exp(y log x).
#include <algorithm>
#include <cmath>

#include "platform/core/interval.hpp"

namespace zeph {

namespace {

// Bounds of a^n for a >= 0 and n >= 1. All factors are nonnegative, so
// rounding every partial product down (up) bounds the power from below (above).
template <double (*mul)(double, double)>
double positive_power(double a, unsigned long long n)
{
    double result = 1.0;
    double base = a;
    for (;;) {
        if (n & 1ULL) result = mul(result, base);
        n >>= 1;
        if (n == 0) return result;
        base = mul(base, base);
    }
}

interval natural_power(interval const& x, unsigned long long n)
{
    if (n % 2 == 1) {  // increasing: (-a)^n = -(a^n)
        double l = x.lo >= 0.0 ? power_down(x.lo, n) : -power_up(-x.lo, n);
        double h = x.hi >= 0.0 ? power_up(x.hi, n) : -power_down(-x.hi, n);
        return interval(l, h);
    }
    interval a = abs(x);
    return interval(power_down(a.lo, n), power_up(a.hi, n));
}

}  // namespace

double power_down(double a, unsigned long long n) { return positive_power<directed::mul_down>(a, n); }
double power_up(double a, unsigned long long n) { return positive_power<directed::mul_up>(a, n); }

interval power(interval const& x, int n)
{
    if (x.is_empty()) return x;
    if (n == 0) return interval(1.0);
    // The magnitude of INT_MIN does not fit an int.
    auto m = static_cast<unsigned long long>(n < 0 ? -static_cast<long long>(n) : n);
    interval p = natural_power(x, m);
    return n > 0 ? p : interval(1.0) / p;
}

interval pow(interval const& x, interval const& y)
{
    if (x.is_empty() || y.is_empty()) return interval::empty();
    interval base = x;
    base.intersectwith(interval(0.0, directed::infinity));
    if (base.is_empty()) return base;
    if (base.hi == 0.0) {
        // 0^y is 0 for y > 0; 0^0 = 1 and 0^y for y < 0 grows without bound.
        return y.lo > 0.0 ? interval(0.0) : interval(0.0, directed::infinity);
    }
    return exp(y * log(base));
}

}  // namespace zeph
