#pragma once

#include "platform/core/interval.hpp"

namespace zeph {

// Enclosure of { t^(1/n) : t in v, t >= 0 } for n >= 1; empty when v holds
// no non-negative number.
interval nth_root(const interval& v, int n);

// The part of u whose n-th power (n >= 1) can lie in v: for even n the hull
// of both signed branches inside u, for odd n the monotone inverse.
interval power_preimage(const interval& u, const interval& v, int n);

}  // namespace zeph
