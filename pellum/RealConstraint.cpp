/*
 * Deletes a constraint's two sides unless they report themselves as not removable, and prints them
 * parenthesised around the symbol.
 */
#include "pellum/RealConstraint.hpp"

namespace pellum {

RealBinaryConstraint::~RealBinaryConstraint()
{
    if (_left->isRemovable()) delete _left;
    if (_right->isRemovable()) delete _right;
}

void RealBinaryConstraint::display(std::ostream& str) const
{
    str << "(";
    _left->display(str);
    str << ")" << symbol() << "(";
    _right->display(str);
    str << ")";
}

}  // namespace pellum
