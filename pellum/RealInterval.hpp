#pragma once
// The library's number and interval types. RealInterval is the core's rigorous
// interval with the conventions the library's users expect: a default-built
// interval is the whole real line, and the bounds of an empty interval read as
// NaN. Every operation of the core (+ - * /, sqr, sqrt, exp, log, sin, cos,
// atan, tan, asin, acos, abs, integer powers) applies to it and rounds
// outward.

#include <limits>

#include "platform/core/interval.hpp"

namespace pellum {

using Real = double;

class RealInterval : public zeph::interval {
public:
    RealInterval() : zeph::interval(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()) {}
    RealInterval(zeph::interval const& x) : zeph::interval(x) {}
    RealInterval(Real point) : zeph::interval(point) {}
    RealInterval(Real lo, Real hi) : zeph::interval(lo, hi) {}

    static RealInterval emptySet() { return zeph::interval::empty(); }
};

// Intersection and hull.
inline RealInterval operator&(RealInterval const& a, RealInterval const& b)
{
    RealInterval r = a;
    r.intersectwith(b);
    return r;
}

inline RealInterval operator|(RealInterval const& a, RealInterval const& b)
{
    RealInterval r = a;
    r.hullwith(b);
    return r;
}

// Same bounds, or both empty.
inline bool sameInterval(RealInterval const& a, RealInterval const& b)
{
    return (a.is_empty() && b.is_empty()) || (a.lo == b.lo && a.hi == b.hi);
}

inline Real width(RealInterval const& x) { return x.width(); }
// A finite point of x (0 for the whole line).
inline Real midP(RealInterval const& x) { return x.mid(); }
inline RealInterval pow(RealInterval const& x, int n) { return zeph::power(x, n); }

// The non-negative reals and an enclosure of pi.
inline RealInterval positives() { return RealInterval(0.0, std::numeric_limits<double>::infinity()); }
inline RealInterval pi() { return RealInterval(0x1.921fb54442d18p1, 0x1.921fb54442d19p1); }

// Ranges of tan, asin and acos over x: the core's rigorous versions. tan is the
// whole line when x may hold a pole; asin and acos keep the part of x inside
// [-1, 1] and are empty only when nothing is left.
inline RealInterval tan(RealInterval const& x) { return zeph::tan(x); }
inline RealInterval asin(RealInterval const& x) { return zeph::asin(x); }
inline RealInterval acos(RealInterval const& x) { return zeph::acos(x); }

}  // namespace pellum
