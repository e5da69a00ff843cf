/*
 * Ends a performDFS walk at an unknown node class, printing the message before throwing it as a
 * char const*.
 */
#include "pellum/RealExpression.hpp"

namespace pellum::detail {

void unexpectedExpressionType()
{
    static char const* const message =
        "in template < typename T > typename T :: ResultType RealExpression :: performDFS ( T & ) : "
        "expression of unexpected type";
    std::cerr << message << std::endl;
    throw message;
}

}  // namespace pellum::detail
