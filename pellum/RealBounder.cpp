/*
 * Replaces infinite bounds by finite ones and turns an expression into its bounder tree by a
 * depth-first traversal.
 */
#include "pellum/RealBounder.hpp"

namespace pellum {

double const INF = RealInterval().sup();
double const MAX_FIXED_POINT = 9007199254740992.0;

double clampedToFixedPoint(double b)
{
    // Finite values pass unchanged, so 1e300 stays above MAX_FIXED_POINT.
    if (b == INF) return MAX_FIXED_POINT;
    if (b == -INF) return -MAX_FIXED_POINT;
    return b;
}

RealBounder* RealBounder::build_from(RealExpression const& expr, double epsilon, double delta)
{
    // Static settings: building another tree also changes them for trees already built.
    RealBounder::epsilon = epsilon;
    RealBounder::delta = delta;
    RealBounderConstructionAlgo algo;
    return expr.performDFS(algo);
}

}  // namespace pellum
