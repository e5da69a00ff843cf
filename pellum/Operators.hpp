#pragma once
// The library's eighteen operators, one description each: the display text of
// the expression trees and, for the evaluators built over them (bounder,
// differentiator, univariate extension), the interval value and the partial
// derivatives. The partials take g, the derivative of the whole expression
// with respect to the operator's result, the operands' values and v, the
// operator's own value, and give the derivative with respect to the operand.

#include <climits>
#include <cmath>
#include <optional>

#include "pellum/RealInterval.hpp"
#include "pellum/RelationalFunctions.hpp"

namespace pellum {

// The integer exponent of pow and nthRoot: the lower bound of the exponent's
// value truncated toward zero. An empty exponent has none (the result is
// empty); one beyond the range of int (an unbounded one included) is clamped,
// keeping n - 1 and -n representable.
inline std::optional<int> exponentOf(RealInterval const& r)
{
    if (r.is_empty()) return std::nullopt;
    double n = std::trunc(r.lo);
    if (n >= INT_MAX) return INT_MAX;
    if (n <= -INT_MAX) return -INT_MAX;
    return static_cast<int>(n);
}

struct UPlusOp {
    static constexpr char const* text = "+";
    static RealInterval value(RealInterval const& x) { return x; }
    static RealInterval partial(RealInterval const& g, RealInterval const&, RealInterval const&) { return g; }
};

struct UMinusOp {
    static constexpr char const* text = "-";
    static RealInterval value(RealInterval const& x) { return -x; }
    static RealInterval partial(RealInterval const& g, RealInterval const&, RealInterval const&) { return -g; }
};

struct LogOp {
    static constexpr char const* text = "log";
    static RealInterval value(RealInterval const& x) { return log(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const& x, RealInterval const&) { return g / x; }
};

struct ExpOp {
    static constexpr char const* text = "exp";
    static RealInterval value(RealInterval const& x) { return exp(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const&, RealInterval const& v) { return g * v; }
};

struct SqrOp {
    static constexpr char const* text = "sqr";
    static RealInterval value(RealInterval const& x) { return sqr(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const& x, RealInterval const&)
    {
        return (g * RealInterval(2.0)) * x;
    }
};

struct SqrtOp {
    static constexpr char const* text = "sqrt";
    static RealInterval value(RealInterval const& x) { return sqrt(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const&, RealInterval const& v)
    {
        return (g * RealInterval(0.5)) / v;
    }
};

struct SinOp {
    static constexpr char const* text = "sin";
    static RealInterval value(RealInterval const& x) { return sin(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const& x, RealInterval const&) { return g * cos(x); }
};

struct CosOp {
    static constexpr char const* text = "cos";
    static RealInterval value(RealInterval const& x) { return cos(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const& x, RealInterval const&) { return -g * sin(x); }
};

struct TanOp {
    static constexpr char const* text = "tan";
    static RealInterval value(RealInterval const& x) { return tan(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const& x, RealInterval const&)
    {
        return g / sqr(cos(x));
    }
};

// sqrt(1 - x^2), the denominator of the arc sine's and arc cosine's derivatives.
inline RealInterval arcDenominator(RealInterval const& x) { return sqrt(RealInterval(1.0) - sqr(x)); }

struct ASinOp {
    static constexpr char const* text = "asin";
    static RealInterval value(RealInterval const& x) { return asin(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const& x, RealInterval const&)
    {
        return g / arcDenominator(x);
    }
};

struct ACosOp {
    static constexpr char const* text = "acos";
    static RealInterval value(RealInterval const& x) { return acos(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const& x, RealInterval const&)
    {
        return -g / arcDenominator(x);
    }
};

struct ATanOp {
    static constexpr char const* text = "atan";
    static RealInterval value(RealInterval const& x) { return atan(x); }
    static RealInterval partial(RealInterval const& g, RealInterval const& x, RealInterval const&)
    {
        return g / (sqr(x) + RealInterval(1.0));
    }
};

struct PlusOp {
    static constexpr char const* text = "+";
    static RealInterval value(RealInterval const& l, RealInterval const& r) { return l + r; }
    static RealInterval leftPartial(RealInterval const& g, RealInterval const&, RealInterval const&, RealInterval const&)
    {
        return g;
    }
    static RealInterval rightPartial(RealInterval const& g, RealInterval const&, RealInterval const&, RealInterval const&)
    {
        return g;
    }
};

struct MinusOp {
    static constexpr char const* text = "-";
    static RealInterval value(RealInterval const& l, RealInterval const& r) { return l - r; }
    static RealInterval leftPartial(RealInterval const& g, RealInterval const&, RealInterval const&, RealInterval const&)
    {
        return g;
    }
    static RealInterval rightPartial(RealInterval const& g, RealInterval const&, RealInterval const&, RealInterval const&)
    {
        return -g;
    }
};

struct TimesOp {
    static constexpr char const* text = "*";
    static RealInterval value(RealInterval const& l, RealInterval const& r) { return l * r; }
    static RealInterval leftPartial(RealInterval const& g, RealInterval const&, RealInterval const& r, RealInterval const&)
    {
        return g * r;
    }
    static RealInterval rightPartial(RealInterval const& g, RealInterval const& l, RealInterval const&, RealInterval const&)
    {
        return g * l;
    }
};

struct DivOp {
    static constexpr char const* text = "/";
    static RealInterval value(RealInterval const& l, RealInterval const& r) { return l / r; }
    static RealInterval leftPartial(RealInterval const& g, RealInterval const&, RealInterval const& r, RealInterval const&)
    {
        return g / r;
    }
    static RealInterval rightPartial(RealInterval const& g, RealInterval const& l, RealInterval const& r, RealInterval const&)
    {
        return (-g * l) / sqr(r);
    }
};

// pow and nthRoot take an integer from their right operand. The value is a
// step function of it, so the right operand gets no derivative: the
// evaluators mark it with `exponentOperand`.
struct PowOp {
    static constexpr char const* text = "pow";
    static constexpr bool exponentOperand = true;
    static RealInterval value(RealInterval const& l, RealInterval const& r)
    {
        std::optional<int> n = exponentOf(r);
        return n ? pow(l, *n) : RealInterval::emptySet();
    }
    static RealInterval leftPartial(RealInterval const& g, RealInterval const& l, RealInterval const& r, RealInterval const&)
    {
        std::optional<int> n = exponentOf(r);
        if (!n) return RealInterval::emptySet();
        return (g * RealInterval(*n)) * pow(l, *n - 1);
    }
};

struct NthRootOp {
    static constexpr char const* text = "nthRoot";
    static constexpr bool exponentOperand = true;
    // Every real n-th root of the values of l (both signs for even n).
    static RealInterval value(RealInterval const& l, RealInterval const& r)
    {
        std::optional<int> n = exponentOf(r);
        return n ? N_root(l, *n, RealInterval()) : RealInterval::emptySet();
    }
    // d/dl l^(1/n) = l^(1/n) / (n l).
    static RealInterval leftPartial(RealInterval const& g, RealInterval const& l, RealInterval const& r, RealInterval const& v)
    {
        std::optional<int> n = exponentOf(r);
        if (!n) return RealInterval::emptySet();
        return (g * v) / (l * RealInterval(*n));
    }
};

template <class Op>
constexpr bool hasExponentOperand = requires { Op::exponentOperand; };

}  // namespace pellum
