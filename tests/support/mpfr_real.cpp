/*
 * Wraps an MPFR number of fixed precision in a value type and builds reference functions and
 * random test inputs around it. Each object owns its number from constructor to destructor.
 * Operators and functions go through apply, which rounds to nearest into a fresh result and leaves
 * the operands unchanged. encloses compares such a result with the bounds of an interval, while
 * random_interval and sample_points draw intervals and points from the caller's generator.
 */
#include "tests/support/mpfr_real.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

namespace zeph::test {

// mpfr_init2 leaves the number NaN, so a value that was never assigned shows up as undefined.
mpfr_real::mpfr_real() { mpfr_init2(value_, bits); }

mpfr_real::mpfr_real(double d)
{
    mpfr_init2(value_, bits);
    // Exact, since a double's 53-bit significand fits well within the precision.
    mpfr_set_d(value_, d, MPFR_RNDN);
}

mpfr_real::mpfr_real(mpfr_real const& o)
{
    // The copy gets storage of its own: sharing the other object's would free it twice.
    mpfr_init2(value_, bits);
    mpfr_set(value_, o.value_, MPFR_RNDN);
}

mpfr_real& mpfr_real::operator=(mpfr_real const& o)
{
    // The target is already initialised, so only the value is copied. Equal precision on both
    // sides makes the copy exact.
    mpfr_set(value_, o.value_, MPFR_RNDN);
    return *this;
}

mpfr_real::~mpfr_real() { mpfr_clear(value_); }

std::string mpfr_real::str() const
{
    char* text = nullptr;
    mpfr_asprintf(&text, "%.30Rg", value_);
    std::string s(text);
    // The text was allocated by MPFR and has to go back through its own release function, after s
    // has copied it.
    mpfr_free_str(text);
    return s;
}

namespace {

using binary_op = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
using unary_op = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

mpfr_real apply(binary_op op, mpfr_real const& a, mpfr_real const& b)
{
    mpfr_real r;
    op(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}

mpfr_real apply(unary_op op, mpfr_real const& a)
{
    mpfr_real r;
    op(r.get(), a.get(), MPFR_RNDN);
    return r;
}

}  // namespace

mpfr_real operator+(mpfr_real const& a, mpfr_real const& b) { return apply(mpfr_add, a, b); }
mpfr_real operator-(mpfr_real const& a, mpfr_real const& b) { return apply(mpfr_sub, a, b); }
mpfr_real operator*(mpfr_real const& a, mpfr_real const& b) { return apply(mpfr_mul, a, b); }
mpfr_real operator/(mpfr_real const& a, mpfr_real const& b) { return apply(mpfr_div, a, b); }

mpfr_real sqrt(mpfr_real const& x) { return apply(mpfr_sqrt, x); }
mpfr_real exp(mpfr_real const& x) { return apply(mpfr_exp, x); }
mpfr_real log(mpfr_real const& x) { return apply(mpfr_log, x); }
mpfr_real sin(mpfr_real const& x) { return apply(mpfr_sin, x); }
mpfr_real cos(mpfr_real const& x) { return apply(mpfr_cos, x); }
mpfr_real sinh(mpfr_real const& x) { return apply(mpfr_sinh, x); }
mpfr_real cosh(mpfr_real const& x) { return apply(mpfr_cosh, x); }
mpfr_real atan(mpfr_real const& x) { return apply(mpfr_atan, x); }
mpfr_real tan(mpfr_real const& x) { return apply(mpfr_tan, x); }
mpfr_real asin(mpfr_real const& x) { return apply(mpfr_asin, x); }
mpfr_real acos(mpfr_real const& x) { return apply(mpfr_acos, x); }
mpfr_real atan2(mpfr_real const& y, mpfr_real const& x) { return apply(mpfr_atan2, y, x); }
mpfr_real pow(mpfr_real const& x, mpfr_real const& y) { return apply(mpfr_pow, x, y); }

mpfr_real pi()
{
    mpfr_real r;
    mpfr_const_pi(r.get(), MPFR_RNDN);
    return r;
}

std::string bounds_text(zeph::interval const& x)
{
    std::ostringstream bounds;
    bounds.precision(17);
    bounds << '[' << x.lo << ", " << x.hi << ']';
    return bounds.str();
}

::testing::AssertionResult encloses(zeph::interval const& x, mpfr_real const& v)
{
    // NaN has to be caught first: mpfr_cmp_d returns 0 for it, so both comparisons below would
    // hold and the check would succeed.
    if (v.is_nan()) return ::testing::AssertionFailure() << "reference value is undefined; interval " << bounds_text(x);
    if (x.is_empty()) return ::testing::AssertionFailure() << "empty interval misses " << v.str();
    // The bounds are compared exactly, without rounding v to a double, so a miss far below one
    // unit in the last place is still seen.
    if (mpfr_cmp_d(v.get(), x.lo) >= 0 && mpfr_cmp_d(v.get(), x.hi) <= 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bounds_text(x) << " misses " << v.str();
}

double random_double(std::mt19937_64& rng)
{
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    switch (kind(rng)) {
    case 0:
        return 10.0 * unit(rng);
    case 1:
        return std::round(8.0 * unit(rng));  // small integers: exact results
    case 2: {  // any magnitude
        std::uniform_int_distribution<int> e(-1074, 1023);
        // The factor is at most 1 in magnitude, so even exponent 1023 cannot overflow.
        return std::ldexp(unit(rng), e(rng));
    }
    case 3:  // subnormal
        // A whole multiple of the smallest subnormal, up to a million times it, is still subnormal
        // and exact.
        return std::numeric_limits<double>::denorm_min() * std::round(1e6 * unit(rng));
    case 4:  // near overflow
        return DBL_MAX * unit(rng);
    default:
        return 1e6 * unit(rng);
    }
}

zeph::interval random_interval(std::mt19937_64& rng)
{
    double a = random_double(rng);
    std::uniform_int_distribution<int> kind(0, 2);
    switch (kind(rng)) {
    case 0:
        return zeph::interval(a);
    case 1: {
        // The width is at most a thousandth of |a|: a = 1000 gives b between 1000 and 1001. Near
        // DBL_MAX the sum can overflow, and then the interval shrinks to the point a.
        double b = a + std::fabs(a) * 1e-3 * std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        return zeph::interval(a, std::isfinite(b) ? b : a);
    }
    default: {
        double b = random_double(rng);
        return zeph::interval(std::min(a, b), std::max(a, b));
    }
    }
}

std::vector<double> sample_points(zeph::interval const& x, int interior, std::mt19937_64& rng)
{
    std::vector<double> points;
    if (x.is_empty()) return points;
    // An infinite side is replaced by the largest finite double, so the points stay finite: [1,
    // inf] is sampled as [1, DBL_MAX].
    double lo = std::max(x.lo, -DBL_MAX), hi = std::min(x.hi, DBL_MAX);
    points.push_back(lo);
    points.push_back(hi);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < interior; ++i) {
        double t = unit(rng);
        // hi - lo overflows for bounds such as -DBL_MAX and DBL_MAX. The weighted form never
        // computes the width.
        double p = std::isfinite(hi - lo) ? lo + t * (hi - lo) : (1.0 - t) * lo + t * hi;
        if (!std::isfinite(x.hi) || !std::isfinite(x.lo)) {
            // Spread over the magnitudes an unbounded interval holds.
            std::uniform_int_distribution<int> e(-20, 1000);
            p = std::ldexp(2.0 * unit(rng) - 1.0, e(rng));
        }
        // Rounding can carry p just past a bound, and the spread draw ignores the bounds: for [0,
        // inf] its negative values become 0.
        points.push_back(std::clamp(p, lo, hi));
    }
    return points;
}

}  // namespace zeph::test
