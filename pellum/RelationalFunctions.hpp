#pragma once
// Relational inverses of the library's operators: given the range of a
// function's value and the range of its argument, every argument in range whose
// value lies in the value's range. The results are enclosures: they may hold
// more than the solutions, never less.

#include "pellum/RealInterval.hpp"

namespace pellum {

// Every y in c with y^n in a (for even n both signs; for n < 0 through 1 / y^|n|;
// for n = 0 all of c when 1 is in a).
RealInterval N_root(RealInterval const& a, int n, RealInterval const& c);

// Every quotient x / z in c with x in a and z in b, z != 0; b may hold 0.
RealInterval Div(RealInterval const& a, RealInterval const& b, RealInterval const& c);

// Every x in d whose sine, cosine or tangent lies in t.
RealInterval Asin(RealInterval const& t, RealInterval const& d);
RealInterval Acos(RealInterval const& t, RealInterval const& d);
RealInterval Atan(RealInterval const& t, RealInterval const& d);

}  // namespace pellum
