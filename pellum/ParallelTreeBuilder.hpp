#pragma once
// The operator callbacks shared by the visitors that build a parallel tree
// over an expression (bounder, differentiator, univariate extension): one new
// node per operator, of the family's unary or binary class for that operator.
// Each family adds the leaf callbacks onCst, onItvCst and onVar.

#include "pellum/Operators.hpp"

namespace pellum {

template <class Node, template <class> class Unary, template <class> class Binary>
struct ParallelTreeBuilder {
    using ResultType = Node*;

    ResultType onUPlus(ResultType x) { return new Unary<UPlusOp>(x); }
    ResultType onUMinus(ResultType x) { return new Unary<UMinusOp>(x); }
    ResultType onLog(ResultType x) { return new Unary<LogOp>(x); }
    ResultType onExp(ResultType x) { return new Unary<ExpOp>(x); }
    ResultType onSqr(ResultType x) { return new Unary<SqrOp>(x); }
    ResultType onSqrt(ResultType x) { return new Unary<SqrtOp>(x); }
    ResultType onSin(ResultType x) { return new Unary<SinOp>(x); }
    ResultType onCos(ResultType x) { return new Unary<CosOp>(x); }
    ResultType onTan(ResultType x) { return new Unary<TanOp>(x); }
    ResultType onASin(ResultType x) { return new Unary<ASinOp>(x); }
    ResultType onACos(ResultType x) { return new Unary<ACosOp>(x); }
    ResultType onATan(ResultType x) { return new Unary<ATanOp>(x); }

    ResultType onPlus(ResultType l, ResultType r) { return new Binary<PlusOp>(l, r); }
    ResultType onMinus(ResultType l, ResultType r) { return new Binary<MinusOp>(l, r); }
    ResultType onTimes(ResultType l, ResultType r) { return new Binary<TimesOp>(l, r); }
    ResultType onDiv(ResultType l, ResultType r) { return new Binary<DivOp>(l, r); }
    ResultType onPow(ResultType l, ResultType r) { return new Binary<PowOp>(l, r); }
    ResultType onNthRoot(ResultType l, ResultType r) { return new Binary<NthRootOp>(l, r); }
};

}  // namespace pellum
