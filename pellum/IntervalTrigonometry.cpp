// tan, asin and acos of an interval, outward rounded like the core's elementary
// functions: the C library's value moved out by a few ulps, then clamped to the
// function's known range. Kept in one file so that a core version can replace it.
#include <algorithm>
#include <cmath>

#include "pellum/RealInterval.hpp"
#include "platform/core/interval_libm.hpp"

namespace pellum {

namespace {

using zeph::libm::basic_error_ulps;

// Beyond this the branch of a bound is not worth working out.
constexpr double reduction_limit = 0x1p45;

double below(double v) { return zeph::libm::lower(v, basic_error_ulps); }
double above(double v) { return zeph::libm::upper(v, basic_error_ulps); }

double const half_pi_up = 0x1.921fb54442d19p0;

}  // namespace

RealInterval tan(RealInterval const& x)
{
    if (x.is_empty()) return x;
    if (x.lo == 0.0 && x.hi == 0.0) return RealInterval(0.0);
    if (x.lo != x.hi) {
        if (!(x.lo > -reduction_limit && x.hi < reduction_limit)) return RealInterval();
        // Poles lie at (k + 1/2) pi; K encloses x / pi - 1/2, so a pole inside x
        // always puts an integer inside K.
        RealInterval K = x / pi() - RealInterval(0.5);
        if (std::ceil(K.lo) <= std::floor(K.hi)) return RealInterval();
    } else if (!std::isfinite(x.lo)) {
        return RealInterval();
    }
    // One branch: tan increases from x.lo to x.hi.
    return RealInterval(below(std::tan(x.lo)), above(std::tan(x.hi)));
}

RealInterval asin(RealInterval const& x)
{
    RealInterval d = x & RealInterval(-1.0, 1.0);
    if (d.is_empty()) return d;
    double l = d.lo == 0.0 ? 0.0 : below(std::asin(d.lo));
    double h = d.hi == 0.0 ? 0.0 : above(std::asin(d.hi));
    l = std::max(l, d.lo >= 0.0 ? 0.0 : -half_pi_up);
    h = std::min(h, d.hi <= 0.0 ? 0.0 : half_pi_up);
    return RealInterval(l, h);
}

RealInterval acos(RealInterval const& x)
{
    RealInterval d = x & RealInterval(-1.0, 1.0);
    if (d.is_empty()) return d;
    // acos decreases from pi at -1 to 0 at 1.
    double l = d.hi == 1.0 ? 0.0 : std::max(0.0, below(std::acos(d.hi)));
    double h = d.lo == 1.0 ? 0.0 : std::min(pi().hi, above(std::acos(d.lo)));
    return RealInterval(l, h);
}

}  // namespace pellum
