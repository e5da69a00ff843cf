/*
 * Builds the evaluation tree and runs eval once, since univariate_eval relies on the cached
 * values.
 */
#include "pellum/RealUnivariateNaturalExtension.hpp"

namespace pellum {

RealUnivNatuExte* RealUnivNatuExte::build_from(RealExpression const& expr, RealVariable* variable)
{
    RealUnivNatuExteConstructionAlgo algo(variable);
    RealUnivNatuExte* root = expr.performDFS(algo);
    root->eval();
    return root;
}

}  // namespace pellum
