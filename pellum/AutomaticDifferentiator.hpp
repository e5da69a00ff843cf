#pragma once
// Reverse-mode differentiation over intervals: a copy tree of an expression
// whose forward pass (eval) caches every subterm's value over the variables'
// current domains and whose backward pass (ad_eval) carries adjoints from the
// root to the leaves. Every variable occurrence adds its adjoint into the
// caller's gradient map, which the library never clears.
//
// Ownership: the caller owns the root and the map; operator copies own their
// operands; variables belong to the caller.

#include <map>

#include "pellum/Operators.hpp"
#include "pellum/ParallelTreeBuilder.hpp"
#include "pellum/RealExpression.hpp"
#include "pellum/RealIntervalEvaluator.hpp"

namespace pellum {

using RealValuation = std::map<RealVariable*, RealInterval>;

class ADCopy : public RealIntervalEvaluator {
public:
    ADCopy() = default;
    ADCopy(ADCopy const&) = delete;
    ADCopy& operator=(ADCopy const&) = delete;

    // The copy tree of expr, every variable occurrence bound to grad;
    // nothing is evaluated.
    static ADCopy* build_from(RealExpression const& expr, RealValuation* grad);

    RealInterval eval() override = 0;
    // adj: the derivative of the root with respect to this subterm.
    virtual void ad_eval(RealInterval const& adj) = 0;
    // The backward pass from the root, whose derivative with respect to itself is 1.
    void ad_eval() { ad_eval(RealInterval(1.0)); }

    RealInterval const& getR() const { return R; }

protected:
    // The subterm's value from the last eval.
    RealInterval R;
};

class ConstantADCopy : public ADCopy {
public:
    explicit ConstantADCopy(Real value) : _value(value) {}
    RealInterval eval() override { return R = RealInterval(_value); }
    void ad_eval(RealInterval const&) override {}
    using ADCopy::ad_eval;

private:
    Real _value;
};

class IntervalADCopy : public ADCopy {
public:
    explicit IntervalADCopy(RealInterval const& value) : _value(value) {}
    RealInterval eval() override { return R = _value; }
    void ad_eval(RealInterval const&) override {}
    using ADCopy::ad_eval;

private:
    RealInterval _value;
};

class VariableADCopy : public ADCopy {
public:
    VariableADCopy(RealValuation* grad, RealVariable& var) : grad(grad), _var(var) {}
    RealInterval eval() override { return R = _var.range(); }
    void ad_eval(RealInterval const& adj) override;
    using ADCopy::ad_eval;

private:
    RealValuation* grad;
    RealVariable& _var;
};

class OperatorADCopy : public ADCopy {};

class UnaryOperatorADCopy : public OperatorADCopy {
public:
    explicit UnaryOperatorADCopy(ADCopy* leaf) : _leaf(leaf) {}
    ~UnaryOperatorADCopy() override { delete _leaf; }

protected:
    ADCopy* const _leaf;
};

class BinaryOperatorADCopy : public OperatorADCopy {
public:
    BinaryOperatorADCopy(ADCopy* left, ADCopy* right) : _left(left), _right(right) {}
    ~BinaryOperatorADCopy() override
    {
        delete _left;
        delete _right;
    }

protected:
    ADCopy* const _left;
    ADCopy* const _right;
};

template <class Op>
class UnaryADCopy : public UnaryOperatorADCopy {
public:
    using UnaryOperatorADCopy::UnaryOperatorADCopy;
    using ADCopy::ad_eval;
    RealInterval eval() override { return R = Op::value(_leaf->eval()); }
    void ad_eval(RealInterval const& adj) override { _leaf->ad_eval(Op::partial(adj, _leaf->getR(), R)); }
};

// The left operand receives its adjoint first. The exponent of pow and
// nthRoot receives none: the value is a step function of it.
template <class Op>
class BinaryADCopy : public BinaryOperatorADCopy {
public:
    using BinaryOperatorADCopy::BinaryOperatorADCopy;
    using ADCopy::ad_eval;
    RealInterval eval() override
    {
        RealInterval r = _right->eval();
        return R = Op::value(_left->eval(), r);
    }
    void ad_eval(RealInterval const& adj) override
    {
        RealInterval const& l = _left->getR();
        RealInterval const& r = _right->getR();
        _left->ad_eval(Op::leftPartial(adj, l, r, R));
        if constexpr (!hasExponentOperand<Op>) _right->ad_eval(Op::rightPartial(adj, l, r, R));
    }
};

using PlusUnaryOperatorADCopy = UnaryADCopy<UPlusOp>;
using MinusUnaryOperatorADCopy = UnaryADCopy<UMinusOp>;
using LogUnaryOperatorADCopy = UnaryADCopy<LogOp>;
using ExpUnaryOperatorADCopy = UnaryADCopy<ExpOp>;
using SqrUnaryOperatorADCopy = UnaryADCopy<SqrOp>;
using SqrtUnaryOperatorADCopy = UnaryADCopy<SqrtOp>;
using SinUnaryOperatorADCopy = UnaryADCopy<SinOp>;
using CosUnaryOperatorADCopy = UnaryADCopy<CosOp>;
using TanUnaryOperatorADCopy = UnaryADCopy<TanOp>;
using ASinUnaryOperatorADCopy = UnaryADCopy<ASinOp>;
using ACosUnaryOperatorADCopy = UnaryADCopy<ACosOp>;
using ATanUnaryOperatorADCopy = UnaryADCopy<ATanOp>;
using PlusBinaryOperatorADCopy = BinaryADCopy<PlusOp>;
using MinusBinaryOperatorADCopy = BinaryADCopy<MinusOp>;
using TimesBinaryOperatorADCopy = BinaryADCopy<TimesOp>;
using DivBinaryOperatorADCopy = BinaryADCopy<DivOp>;
using PowBinaryOperatorADCopy = BinaryADCopy<PowOp>;
using NthRootBinaryOperatorADCopy = BinaryADCopy<NthRootOp>;

struct ADCopyConstructionAlgo : ParallelTreeBuilder<ADCopy, UnaryADCopy, BinaryADCopy> {
    RealValuation* var_itv;

    explicit ADCopyConstructionAlgo(RealValuation* grad) : var_itv(grad) {}
    ResultType onCst(Real c) { return new ConstantADCopy(c); }
    ResultType onItvCst(RealInterval const& value) { return new IntervalADCopy(value); }
    ResultType onVar(RealVariable* v) { return new VariableADCopy(var_itv, *v); }
};

}  // namespace pellum
