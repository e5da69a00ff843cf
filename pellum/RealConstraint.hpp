#pragma once
// Constraints between two real expressions, held, named and printed for the
// library's users; propagating them is the business of narrowing operators.

#include <ostream>

#include "pellum/RealExpression.hpp"

namespace pellum {

class RealConstraint {
public:
    virtual ~RealConstraint() = default;
    virtual char const* symbol() const = 0;
    virtual char const* name() const = 0;
    virtual void display(std::ostream& str) const = 0;
};

// Owns the removable nodes of its two sides; variables stay the caller's.
class RealBinaryConstraint : public RealConstraint {
public:
    RealBinaryConstraint(RealExpression* left, RealExpression* right) : _left(left), _right(right) {}
    RealBinaryConstraint(RealBinaryConstraint const&) = delete;
    RealBinaryConstraint& operator=(RealBinaryConstraint const&) = delete;
    ~RealBinaryConstraint() override;

    RealExpression* left() const { return _left; }
    RealExpression* right() const { return _right; }

    // "(" left ")" symbol "(" right ")".
    void display(std::ostream& str) const override;

private:
    RealExpression* _left;
    RealExpression* _right;
};

// left = right.
class RealEquality : public RealBinaryConstraint {
public:
    using RealBinaryConstraint::RealBinaryConstraint;
    char const* symbol() const override { return "="; }
    char const* name() const override { return "equality"; }
};

// left <= right.
class RealInequality : public RealBinaryConstraint {
public:
    using RealBinaryConstraint::RealBinaryConstraint;
    char const* symbol() const override { return "<="; }
    char const* name() const override { return "inequality"; }
};

}  // namespace pellum
