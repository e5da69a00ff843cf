#pragma once
// Real-valued expressions over interval-valued variables, the common input of
// the library. Callers build trees bottom-up; an operator owns its operands
// except variables, which are shared between trees and belong to the caller.
// The bounder, the differentiator and the univariate extension translate a
// tree into a parallel one of their own through performDFS.

#include <iostream>
#include <ostream>
#include <typeinfo>

#include "pellum/ExpressionFamily.hpp"

namespace pellum {

class RealVariable;

class RealExpression {
public:
    explicit RealExpression(Kind kind) : _kind(kind) {}
    virtual ~RealExpression() = default;

    virtual void display(std::ostream& str) const = 0;
    // Whether an operator deletes this node with itself: false for variables.
    virtual bool isRemovable() const { return true; }

    Kind kind() const { return _kind; }

    // Post-order walk that hands each node's value to the visitor's callback
    // for the node's exact class and returns the root's result. A binary
    // node's right operand is visited before its left one.
    template <typename T>
    typename T::ResultType performDFS(T& algo) const;

private:
    Kind _kind;
};

using RealConstant = BasicConstant<RealExpression>;
using RealIntervalConstant = BasicIntervalConstant<RealExpression>;

class RealVariable : public BasicVariable<RealExpression, RealVariable> {
public:
    using BasicVariable::BasicVariable;
};

using RealOperator = BasicOperator<RealExpression>;
using RealUnaryOperator = BasicUnaryOperator<RealExpression>;
using RealBinaryOperator = BasicBinaryOperator<RealExpression>;

using RealUnaryPlus = UnaryOperatorNode<RealExpression, UPlusOp>;
using RealUnaryMinus = UnaryOperatorNode<RealExpression, UMinusOp>;
using RealUnaryLog = UnaryOperatorNode<RealExpression, LogOp>;
using RealUnaryExp = UnaryOperatorNode<RealExpression, ExpOp>;
using RealUnarySqr = UnaryOperatorNode<RealExpression, SqrOp>;
using RealUnarySqrt = UnaryOperatorNode<RealExpression, SqrtOp>;
using RealUnaryCos = UnaryOperatorNode<RealExpression, CosOp>;
using RealUnarySin = UnaryOperatorNode<RealExpression, SinOp>;
using RealUnaryTan = UnaryOperatorNode<RealExpression, TanOp>;
using RealUnaryACos = UnaryOperatorNode<RealExpression, ACosOp>;
using RealUnaryASin = UnaryOperatorNode<RealExpression, ASinOp>;
using RealUnaryATan = UnaryOperatorNode<RealExpression, ATanOp>;

using RealBinaryPlus = BinaryOperatorNode<RealExpression, PlusOp>;
using RealBinaryMinus = BinaryOperatorNode<RealExpression, MinusOp>;
using RealBinaryTimes = BinaryOperatorNode<RealExpression, TimesOp>;
using RealBinaryDiv = BinaryOperatorNode<RealExpression, DivOp>;
using RealBinaryPow = BinaryOperatorNode<RealExpression, PowOp>;
using RealBinaryNthRoot = BinaryOperatorNode<RealExpression, NthRootOp>;

namespace detail {

template <class Node>
Node const* exactly(RealExpression const* e)
{
    return typeid(*e) == typeid(Node) ? static_cast<Node const*>(e) : nullptr;
}

[[noreturn]] void unexpectedExpressionType();

}  // namespace detail

template <typename T>
typename T::ResultType RealExpression::performDFS(T& algo) const
{
    using detail::exactly;
    if (auto c = exactly<RealConstant>(this)) return algo.onCst(c->value());
    if (auto c = exactly<RealIntervalConstant>(this)) return algo.onItvCst(c->value());
    if (_kind == VAR) return algo.onVar(const_cast<RealVariable*>(static_cast<RealVariable const*>(this)));

    if (auto u = exactly<RealUnaryPlus>(this)) return algo.onUPlus(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnaryMinus>(this)) return algo.onUMinus(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnaryLog>(this)) return algo.onLog(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnaryExp>(this)) return algo.onExp(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnarySqr>(this)) return algo.onSqr(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnarySqrt>(this)) return algo.onSqrt(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnarySin>(this)) return algo.onSin(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnaryCos>(this)) return algo.onCos(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnaryTan>(this)) return algo.onTan(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnaryASin>(this)) return algo.onASin(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnaryACos>(this)) return algo.onACos(u->leaf()->performDFS(algo));
    if (auto u = exactly<RealUnaryATan>(this)) return algo.onATan(u->leaf()->performDFS(algo));

    if (auto b = dynamic_cast<RealBinaryOperator const*>(this)) {
        // Operands are visited only for a known class, so an unknown one
        // fails before anything is built for it.
        auto both = [&](auto callback) {
            auto right = b->right()->performDFS(algo);
            auto left = b->left()->performDFS(algo);
            return callback(left, right);
        };
        using R = typename T::ResultType;
        if (exactly<RealBinaryPlus>(this)) return both([&](R l, R r) { return algo.onPlus(l, r); });
        if (exactly<RealBinaryMinus>(this)) return both([&](R l, R r) { return algo.onMinus(l, r); });
        if (exactly<RealBinaryTimes>(this)) return both([&](R l, R r) { return algo.onTimes(l, r); });
        if (exactly<RealBinaryDiv>(this)) return both([&](R l, R r) { return algo.onDiv(l, r); });
        if (exactly<RealBinaryPow>(this)) return both([&](R l, R r) { return algo.onPow(l, r); });
        if (exactly<RealBinaryNthRoot>(this)) return both([&](R l, R r) { return algo.onNthRoot(l, r); });
    }
    detail::unexpectedExpressionType();
}

}  // namespace pellum
