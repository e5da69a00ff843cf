// Output of an interval with its bounds rounded outward to decimal, so that
// the printed interval still contains the computed one.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "platform/core/interval.hpp"

namespace zeph {

namespace {

int output_digits = 17;

// glibc's printf rounds the decimal conversion in the current rounding mode.
void print_bound(std::ostream& os, double v, int rounding)
{
    if (std::isinf(v)) {
        os << (v < 0 ? "-inf" : "+inf");
        return;
    }
    char text[64];
    int saved = std::fegetround();
    std::fesetround(rounding);
    std::snprintf(text, sizeof text, "%.*g", output_digits, v);
    std::fesetround(saved);
    os << text;
}

}  // namespace

int interval::precision(int digits)
{
    int previous = output_digits;
    output_digits = digits < 1 ? 1 : (digits > 17 ? 17 : digits);
    return previous;
}

int interval::precision() { return output_digits; }

std::ostream& operator<<(std::ostream& os, interval const& x)
{
    if (x.is_empty()) return os << "[empty]";
    os << '[';
    print_bound(os, x.lo, FE_DOWNWARD);
    os << ", ";
    print_bound(os, x.hi, FE_UPWARD);
    return os << ']';
}

}  // namespace zeph
