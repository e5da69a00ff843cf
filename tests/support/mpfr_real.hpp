#pragma once
// High-precision reference values for enclosure tests: a small value type over
// MPFR, the real functions the interval type encloses, and checks that an
// interval contains such a value.
//
//   auto v = zeph::test::exp(zeph::test::mpfr_real(x));
//   EXPECT_TRUE(zeph::test::encloses(zeph::exp(interval(x)), v));

#include <gtest/gtest.h>
#include <mpfr.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/interval.hpp"

namespace zeph::test {

class mpfr_real {
public:
    // Enough bits to hold the exact sum of any two doubles, so sums,
    // differences and products of doubles are exact.
    static constexpr mpfr_prec_t bits = 2200;

    mpfr_real();  // NaN
    explicit mpfr_real(double d);
    mpfr_real(mpfr_real const& o);
    mpfr_real& operator=(mpfr_real const& o);
    ~mpfr_real();

    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

    bool is_nan() const { return mpfr_nan_p(value_) != 0; }
    // The double nearest below (rnd = MPFR_RNDD) or above (MPFR_RNDU).
    double rounded(mpfr_rnd_t rnd) const { return mpfr_get_d(value_, rnd); }
    std::string str() const;

private:
    mpfr_t value_;
};

mpfr_real operator+(mpfr_real const& a, mpfr_real const& b);
mpfr_real operator-(mpfr_real const& a, mpfr_real const& b);
mpfr_real operator*(mpfr_real const& a, mpfr_real const& b);
mpfr_real operator/(mpfr_real const& a, mpfr_real const& b);

mpfr_real sqrt(mpfr_real const& x);
mpfr_real exp(mpfr_real const& x);
mpfr_real log(mpfr_real const& x);
mpfr_real sin(mpfr_real const& x);
mpfr_real cos(mpfr_real const& x);
mpfr_real sinh(mpfr_real const& x);
mpfr_real cosh(mpfr_real const& x);
mpfr_real atan(mpfr_real const& x);
mpfr_real tan(mpfr_real const& x);
mpfr_real asin(mpfr_real const& x);
mpfr_real acos(mpfr_real const& x);
mpfr_real atan2(mpfr_real const& y, mpfr_real const& x);
mpfr_real pow(mpfr_real const& x, mpfr_real const& y);
mpfr_real pi();

// "[lo, hi]" with all 17 digits, for failure messages.
std::string bounds_text(zeph::interval const& x);

// Success when x contains v; a NaN v (undefined value) is a failure.
::testing::AssertionResult encloses(zeph::interval const& x, mpfr_real const& v);

// The finite points an enclosure test should try in x: both bounds (when
// finite) and `interior` random points between them, spread over the
// magnitudes of an unbounded interval.
std::vector<double> sample_points(zeph::interval const& x, int interior, std::mt19937_64& rng);

// A random double spread over all magnitudes and both signs (no NaN, no inf).
double random_double(std::mt19937_64& rng);

// A random nonempty interval with finite bounds drawn from `random_double`
// or, for a narrow one, nearby.
zeph::interval random_interval(std::mt19937_64& rng);

}  // namespace zeph::test
