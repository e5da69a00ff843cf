#pragma once
// Reference tools for the library's enclosure tests: the MPFR functions the
// core's helper lacks (integer powers and roots), an exact
// evaluator of expression trees at a point, and random trees over all the
// operators.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "pellum/RealExpression.hpp"
#include "tests/support/mpfr_real.hpp"

namespace pellum::test {

using zeph::test::mpfr_real;

inline mpfr_real applied(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), mpfr_real const& x)
{
    mpfr_real r;
    f(r.get(), x.get(), MPFR_RNDN);
    return r;
}

inline mpfr_real sqr(mpfr_real const& x) { return x * x; }

inline mpfr_real powInt(mpfr_real const& x, long n)
{
    mpfr_real r;
    mpfr_pow_si(r.get(), x.get(), n, MPFR_RNDN);
    return r;
}

// The real n-th root (negative for odd n and negative x; NaN for even n and
// negative x); 1 / root for negative n.
inline mpfr_real rootN(mpfr_real const& x, long n)
{
    mpfr_real r;
    mpfr_rootn_ui(r.get(), x.get(), static_cast<unsigned long>(n < 0 ? -n : n), MPFR_RNDN);
    return n < 0 ? mpfr_real(1.0) / r : r;
}

inline bool isFinite(mpfr_real const& v) { return mpfr_number_p(v.get()) != 0; }

// Success when the double enclosure x contains v up to the rounding of v to a
// double: the finite-difference quotients used for derivatives are exact only
// to far below one ulp.
inline ::testing::AssertionResult enclosesRounded(RealInterval const& x, mpfr_real const& v)
{
    if (x.is_empty()) return ::testing::AssertionFailure() << "empty interval misses " << v.str();
    if (v.rounded(MPFR_RNDU) >= x.lo && v.rounded(MPFR_RNDD) <= x.hi) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << zeph::test::bounds_text(x) << " misses " << v.str();
}

// A point of the variables' domains, and one choice of point per occurrence of
// an interval constant (taken in visiting order).
struct Point {
    std::map<RealVariable*, mpfr_real> values;
    std::vector<double> constantChoices;
};

// The expression's exact value at a point; `defined` turns false as soon as an
// intermediate value is not a finite real.
struct PointEvaluator {
    using ResultType = mpfr_real;
    Point const& point;
    std::size_t nextConstant = 0;
    bool defined = true;

    explicit PointEvaluator(Point const& p) : point(p) {}

    mpfr_real checked(mpfr_real v)
    {
        if (!isFinite(v)) defined = false;
        return v;
    }
    static long exponent(mpfr_real const& r) { return *exponentOf(RealInterval(r.rounded(MPFR_RNDN))); }

    mpfr_real onCst(Real c) { return mpfr_real(c); }
    mpfr_real onItvCst(RealInterval const& v)
    {
        double t = point.constantChoices.at(nextConstant++ % point.constantChoices.size());
        return mpfr_real(v.lo + t * (v.hi - v.lo));
    }
    mpfr_real onVar(RealVariable* v) { return point.values.at(v); }
    mpfr_real onUPlus(mpfr_real x) { return x; }
    mpfr_real onUMinus(mpfr_real x) { return mpfr_real(0.0) - x; }
    mpfr_real onLog(mpfr_real x) { return checked(zeph::test::log(x)); }
    mpfr_real onExp(mpfr_real x) { return checked(zeph::test::exp(x)); }
    mpfr_real onSqr(mpfr_real x) { return checked(x * x); }
    mpfr_real onSqrt(mpfr_real x) { return checked(zeph::test::sqrt(x)); }
    mpfr_real onSin(mpfr_real x) { return checked(zeph::test::sin(x)); }
    mpfr_real onCos(mpfr_real x) { return checked(zeph::test::cos(x)); }
    mpfr_real onTan(mpfr_real x) { return checked(tan(x)); }
    mpfr_real onASin(mpfr_real x) { return checked(asin(x)); }
    mpfr_real onACos(mpfr_real x) { return checked(acos(x)); }
    mpfr_real onATan(mpfr_real x) { return checked(zeph::test::atan(x)); }
    mpfr_real onPlus(mpfr_real l, mpfr_real r) { return checked(l + r); }
    mpfr_real onMinus(mpfr_real l, mpfr_real r) { return checked(l - r); }
    mpfr_real onTimes(mpfr_real l, mpfr_real r) { return checked(l * r); }
    mpfr_real onDiv(mpfr_real l, mpfr_real r) { return checked(l / r); }
    mpfr_real onPow(mpfr_real l, mpfr_real r) { return checked(powInt(l, exponent(r))); }
    mpfr_real onNthRoot(mpfr_real l, mpfr_real r) { return checked(rootN(l, exponent(r))); }
};

// The value at p, or none where the expression is undefined.
inline std::optional<mpfr_real> valueAt(RealExpression const& e, Point const& p)
{
    PointEvaluator evaluator(p);
    mpfr_real v = e.performDFS(evaluator);
    if (!evaluator.defined) return std::nullopt;
    return v;
}

// Random expressions over given variables with every operator; exponents of
// pow and nthRoot are constants (the value is a step function of them).
class TreeGenerator {
public:
    TreeGenerator(std::mt19937_64& rng, std::vector<RealVariable*> vars) : _rng(rng), _vars(std::move(vars)) {}

    RealExpression* make(int depth)
    {
        if (depth == 0 || pick(4) == 0) return leaf();
        auto sub = [&] { return make(depth - 1); };
        switch (pick(18)) {
        case 0: return new RealUnaryPlus(sub());
        case 1: return new RealUnaryMinus(sub());
        case 2: return new RealUnaryLog(sub());
        case 3: return new RealUnaryExp(sub());
        case 4: return new RealUnarySqr(sub());
        case 5: return new RealUnarySqrt(sub());
        case 6: return new RealUnarySin(sub());
        case 7: return new RealUnaryCos(sub());
        case 8: return new RealUnaryTan(sub());
        case 9: return new RealUnaryASin(sub());
        case 10: return new RealUnaryACos(sub());
        case 11: return new RealUnaryATan(sub());
        case 12: return new RealBinaryPlus(sub(), sub());
        case 13: return new RealBinaryMinus(sub(), sub());
        case 14: return new RealBinaryTimes(sub(), sub());
        case 15: return new RealBinaryDiv(sub(), sub());
        // Exponents from -3 to 4; 2.7 and -2.7 stand for 2 and -2.
        case 16: return new RealBinaryPow(sub(), new RealConstant(pickOf({-3.0, -2.7, -1.0, 0.0, 1.0, 2.0, 2.7, 3.0, 4.0})));
        default: return new RealBinaryNthRoot(sub(), new RealConstant(pickOf({-3.0, -2.0, 1.0, 2.0, 2.7, 3.0})));
        }
    }

    // A box of moderate size, sometimes a point.
    RealInterval domain()
    {
        double lo = std::uniform_real_distribution<double>(-3.0, 3.0)(_rng);
        double w = pickOf({0.0, 1e-3, 0.5, 2.0, 4.0});
        return RealInterval(lo, lo + w);
    }

    // The box's bounds and random points inside it, with the choices for interval constants.
    std::vector<Point> points(int interior)
    {
        std::vector<Point> result;
        for (int i = 0; i < interior + 2; ++i) {
            Point p;
            for (RealVariable* v : _vars) {
                RealInterval const& d = v->range();
                double t = i == 0 ? 0.0 : i == 1 ? 1.0 : unit();
                p.values.emplace(v, mpfr_real(i == 1 ? d.hi : d.lo + t * (d.hi - d.lo)));
            }
            for (int k = 0; k < 8; ++k) p.constantChoices.push_back(pickOf({0.0, 1.0, unit()}));
            result.push_back(std::move(p));
        }
        return result;
    }

private:
    RealExpression* leaf()
    {
        switch (pick(5)) {
        case 0: return new RealConstant(pickOf({-2.0, -0.5, 0.0, 0.75, 1.0, 3.0}));
        case 1: {
            double lo = std::uniform_real_distribution<double>(-2.0, 2.0)(_rng);
            return new RealIntervalConstant(RealInterval(lo, lo + pickOf({0.0, 0.25, 1.0})));
        }
        default: return _vars[static_cast<std::size_t>(pick(static_cast<int>(_vars.size())))];
        }
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(_rng); }
    double pickOf(std::initializer_list<double> values) { return values.begin()[pick(static_cast<int>(values.size()))]; }

    std::mt19937_64& _rng;
    std::vector<RealVariable*> _vars;
};

}  // namespace pellum::test
