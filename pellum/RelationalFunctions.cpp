#include "pellum/RelationalFunctions.hpp"

#include <cmath>

#include "platform/core/extended_division.hpp"

namespace pellum {

namespace {

// The non-negative m-th root of the non-negative part p (m >= 1). pow takes an
// exponent interval that holds 1/m, so the result holds the exact root.
RealInterval nonNegativeRoot(RealInterval const& p, long long m)
{
    if (p.is_empty() || m == 1) return p;
    if (m == 2) return sqrt(p);
    return zeph::pow(p, RealInterval(1.0) / RealInterval(static_cast<double>(m)));
}

RealInterval positiveRoots(RealInterval const& a, long long m, RealInterval const& c)
{
    RealInterval r = nonNegativeRoot(a & positives(), m);
    RealInterval negative;
    if (m % 2 == 0) {
        negative = -r;
    } else {
        negative = -nonNegativeRoot(-(a & -positives()), m);
    }
    return (r & c) | (negative & c);
}

// On the monotone piece k of a periodic function, the argument whose value is y
// (y inside the function's range).
using Branch = RealInterval (*)(long long k, RealInterval const& y);

// Every x in d on any monotone piece [(k + shift) pi, (k + 1 + shift) pi] with
// branch(k, y) = x for some y. Domains spanning very many pieces are returned
// whole: every point of them may be a solution.
RealInterval invertOnPieces(RealInterval const& y, RealInterval const& d, double shift, Branch branch)
{
    if (y.is_empty() || d.is_empty()) return RealInterval::emptySet();
    constexpr double max_pieces = 64.0;
    RealInterval K = d / pi() - RealInterval(shift);
    double first = std::floor(K.lo) - 1.0, last = std::ceil(K.hi) + 1.0;
    if (!(last - first <= max_pieces)) return d;
    RealInterval result = RealInterval::emptySet();
    for (auto k = static_cast<long long>(first); k <= static_cast<long long>(last); ++k) {
        result = result | (branch(k, y) & d);
    }
    return result;
}

RealInterval multipleOfPi(long long k) { return RealInterval(static_cast<double>(k)) * pi(); }

// sin on [(k - 1/2) pi, (k + 1/2) pi]: x = k pi + (-1)^k asin(y).
RealInterval sineBranch(long long k, RealInterval const& y)
{
    return k % 2 == 0 ? multipleOfPi(k) + asin(y) : multipleOfPi(k) - asin(y);
}

// cos on [k pi, (k + 1) pi]: x = k pi + acos(y) for even k, (k + 1) pi - acos(y) for odd k.
RealInterval cosineBranch(long long k, RealInterval const& y)
{
    return k % 2 == 0 ? multipleOfPi(k) + acos(y) : multipleOfPi(k + 1) - acos(y);
}

// tan on ((k - 1/2) pi, (k + 1/2) pi): x = k pi + atan(y).
RealInterval tangentBranch(long long k, RealInterval const& y) { return multipleOfPi(k) + atan(y); }

}  // namespace

RealInterval N_root(RealInterval const& a, int n, RealInterval const& c)
{
    if (a.is_empty() || c.is_empty()) return RealInterval::emptySet();
    if (n == 0) return a.contains(1.0) ? c : RealInterval::emptySet();
    if (n > 0) return positiveRoots(a, n, c);
    // y^n = 1 / y^|n|: the |n|-th roots of the reciprocals of a.
    return positiveRoots(Div(RealInterval(1.0), a, RealInterval()), -static_cast<long long>(n), c);
}

RealInterval Div(RealInterval const& a, RealInterval const& b, RealInterval const& c)
{
    RealInterval result = RealInterval::emptySet();
    if (c.is_empty()) return result;
    for (zeph::interval const& piece : zeph::extended_division(a, b)) {
        result = result | (RealInterval(piece) & c);
    }
    return result;
}

RealInterval Asin(RealInterval const& t, RealInterval const& d)
{
    return invertOnPieces(t & RealInterval(-1.0, 1.0), d, -0.5, sineBranch);
}

RealInterval Acos(RealInterval const& t, RealInterval const& d)
{
    return invertOnPieces(t & RealInterval(-1.0, 1.0), d, 0.0, cosineBranch);
}

RealInterval Atan(RealInterval const& t, RealInterval const& d) { return invertOnPieces(t, d, -0.5, tangentBranch); }

}  // namespace pellum
