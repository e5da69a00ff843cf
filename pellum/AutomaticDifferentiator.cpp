/*
 * Builds differentiation trees by depth-first traversal and sums variable adjoints into a shared
 * map.
 */
#include "pellum/AutomaticDifferentiator.hpp"

namespace pellum {

ADCopy* ADCopy::build_from(RealExpression const& expr, RealValuation* grad)
{
    ADCopyConstructionAlgo algo(grad);
    return expr.performDFS(algo);
}

void VariableADCopy::ad_eval(RealInterval const& adj)
{
    // For x*x at x = 3, the first occurrence inserts 3 and the second makes it 6.
    auto [entry, added] = grad->try_emplace(&_var, adj);
    if (!added) entry->second = entry->second + adj;
}

}  // namespace pellum
