#pragma once
// The double value of each node kind that needs more than one arithmetic
// operation, in one place: the info generator's evaluator computes every
// such kind through these, so that the per-kind formulas can later be shared
// with the other evaluators of the same kinds.

#include <vector>

#include "api/basic_alltype.hpp"
#include "platform/core/interval.hpp"

namespace zeph::double_kinds {

// (c x)^n; even exponents other than 0 and 2 take the power of |c x|, odd
// ones keep the sign of c x.
double power(double c, double x, int n);

// Value of a one-argument kind (square, square root, abs, integer power,
// exp, log, sin, cos, gauss, POLY, x exp(c x), -2 sinh(c sqrt x)/sqrt x) of
// the child value v with the node's coefficient c and parameter.
double unary(int kind, double c, double v, basic_alltype const& params);

// Whether t lies in b as a point: +-infinity only in an interval unbounded on
// that side, NaN in none.
bool in_interval(double t, interval const& b);

// Piecewise table of breakpoints (x in column 0, y in column 1), for the
// linear interpolation (-32), left-closed steps (-34) and right-closed
// steps (-35): -infinity below the first breakpoint, +infinity at or beyond
// the last one (and for NaN).
double table_lookup(int kind, linalg::matrix<double> const& table, double t);

}  // namespace zeph::double_kinds
