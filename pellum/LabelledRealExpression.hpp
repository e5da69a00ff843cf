/*
 * Instantiates the shared node templates over a separate abstract base, so labelled and plain
 * nodes cannot be mixed in one tree. The templates call back into that base: display() recurses
 * through operands, and operator destructors ask isRemovable() before deleting each one.
 * Destroying a root thus frees its operators and constants but still calls into its variables,
 * which must outlive the tree.
 */
#pragma once
// The labelled twin of the real expression tree: the same node classes, texts
// and ownership, each node carrying a label that belongs to the library's
// users. The library never reads, frees or passes on a label. Labelled
// variables draw their ids from a registry of their own.

#include <ostream>

#include "pellum/ExpressionFamily.hpp"

namespace pellum {

class LabelledRealExpression {
public:
    explicit LabelledRealExpression(Kind kind) : _label(nullptr), _kind(kind) {}
    // Virtual because operators delete their operands through pointers to this base.
    virtual ~LabelledRealExpression() = default;

    virtual void display(std::ostream& str) const = 0;
    // A removable node may have only one parent, since two would both delete it; variables
    // override this with false and can be shared.
    virtual bool isRemovable() const { return true; }

    // Gives the node's shape, not its operation: log and sin nodes both report UNOP.
    Kind kind() const { return _kind; }
    // Null until setLabel is called.
    void* label() const { return _label; }
    void setLabel(void* label) { _label = label; }

private:
    void* _label;
    Kind _kind;
};

using LabelledRealConstant = BasicConstant<LabelledRealExpression>;
using LabelledRealIntervalConstant = BasicIntervalConstant<LabelledRealExpression>;

// A class rather than an alias, because the registry needs the finished type as its parameter. Ids
// count from 0 separately from plain variables, so one of each can have the same id.
class LabelledRealVariable : public BasicVariable<LabelledRealExpression, LabelledRealVariable> {
public:
    using BasicVariable::BasicVariable;
};

using LabelledRealOperator = BasicOperator<LabelledRealExpression>;
using LabelledRealUnaryOperator = BasicUnaryOperator<LabelledRealExpression>;
using LabelledRealBinaryOperator = BasicBinaryOperator<LabelledRealExpression>;

using LabelledRealUnaryPlus = UnaryOperatorNode<LabelledRealExpression, UPlusOp>;
using LabelledRealUnaryMinus = UnaryOperatorNode<LabelledRealExpression, UMinusOp>;
using LabelledRealUnaryLog = UnaryOperatorNode<LabelledRealExpression, LogOp>;
using LabelledRealUnaryExp = UnaryOperatorNode<LabelledRealExpression, ExpOp>;
using LabelledRealUnarySqr = UnaryOperatorNode<LabelledRealExpression, SqrOp>;
using LabelledRealUnarySqrt = UnaryOperatorNode<LabelledRealExpression, SqrtOp>;
using LabelledRealUnaryCos = UnaryOperatorNode<LabelledRealExpression, CosOp>;
using LabelledRealUnarySin = UnaryOperatorNode<LabelledRealExpression, SinOp>;
using LabelledRealUnaryTan = UnaryOperatorNode<LabelledRealExpression, TanOp>;
using LabelledRealUnaryACos = UnaryOperatorNode<LabelledRealExpression, ACosOp>;
using LabelledRealUnaryASin = UnaryOperatorNode<LabelledRealExpression, ASinOp>;
using LabelledRealUnaryATan = UnaryOperatorNode<LabelledRealExpression, ATanOp>;

using LabelledRealBinaryPlus = BinaryOperatorNode<LabelledRealExpression, PlusOp>;
using LabelledRealBinaryMinus = BinaryOperatorNode<LabelledRealExpression, MinusOp>;
using LabelledRealBinaryTimes = BinaryOperatorNode<LabelledRealExpression, TimesOp>;
using LabelledRealBinaryDiv = BinaryOperatorNode<LabelledRealExpression, DivOp>;
using LabelledRealBinaryPow = BinaryOperatorNode<LabelledRealExpression, PowOp>;
using LabelledRealBinaryNthRoot = BinaryOperatorNode<LabelledRealExpression, NthRootOp>;

}  // namespace pellum
