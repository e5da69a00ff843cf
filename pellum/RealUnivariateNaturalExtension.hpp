#pragma once
// The natural interval extension of an expression as a function of one
// designated variable: eval() computes and caches every subterm's value;
// afterwards univariate_eval() recomputes only the subterms that hold the
// designated variable, the others give their cached values, so the caller can
// change that variable's domain and re-evaluate cheaply.
//
// Ownership: the caller owns the root; operator copies own their operands;
// variables belong to the caller.

#include "pellum/Operators.hpp"
#include "pellum/ParallelTreeBuilder.hpp"
#include "pellum/RealExpression.hpp"
#include "pellum/RealIntervalEvaluator.hpp"

namespace pellum {

class RealUnivNatuExte : public RealIntervalEvaluator {
public:
    explicit RealUnivNatuExte(bool holdsVariable) : is_variable(holdsVariable) {}
    RealUnivNatuExte(RealUnivNatuExte const&) = delete;
    RealUnivNatuExte& operator=(RealUnivNatuExte const&) = delete;

    // Builds the copy tree of expr for the designated variable and evaluates it once.
    static RealUnivNatuExte* build_from(RealExpression const& expr, RealVariable* variable);

    // Full evaluation over all variables' current domains; caches every value.
    RealInterval eval() override = 0;
    // Re-evaluation for the designated variable; stores nothing.
    virtual RealInterval univariate_eval() = 0;

    bool holdsVariable() const { return is_variable; }

protected:
    // The subterm's value from the last eval.
    RealInterval R;
    // Whether the subterm holds the designated variable.
    bool const is_variable;
};

class ConstantRealUnivNatuExte : public RealUnivNatuExte {
public:
    explicit ConstantRealUnivNatuExte(Real value) : RealUnivNatuExte(false), _value(value) {}
    RealInterval eval() override { return R = RealInterval(_value); }
    RealInterval univariate_eval() override { return R; }

private:
    Real _value;
};

class IntervalRealUnivNatuExte : public RealUnivNatuExte {
public:
    explicit IntervalRealUnivNatuExte(RealInterval const& value) : RealUnivNatuExte(false), _value(value) {}
    RealInterval eval() override { return R = _value; }
    RealInterval univariate_eval() override { return R; }

private:
    RealInterval _value;
};

// Any variable leaf reads its variable's current domain, designated or not.
class VariableRealUnivNatuExte : public RealUnivNatuExte {
public:
    VariableRealUnivNatuExte(RealVariable& var, bool designated) : RealUnivNatuExte(designated), _var(var) {}
    RealInterval eval() override { return R = _var.range(); }
    RealInterval univariate_eval() override { return _var.range(); }

private:
    RealVariable& _var;
};

class OperatorRealUnivNatuExte : public RealUnivNatuExte {
public:
    using RealUnivNatuExte::RealUnivNatuExte;
};

class UnaryOperatorRealUnivNatuExte : public OperatorRealUnivNatuExte {
public:
    explicit UnaryOperatorRealUnivNatuExte(RealUnivNatuExte* leaf)
        : OperatorRealUnivNatuExte(leaf->holdsVariable()), _leaf(leaf)
    {
    }
    ~UnaryOperatorRealUnivNatuExte() override { delete _leaf; }

protected:
    RealUnivNatuExte* const _leaf;
};

class BinaryOperatorRealUnivNatuExte : public OperatorRealUnivNatuExte {
public:
    BinaryOperatorRealUnivNatuExte(RealUnivNatuExte* left, RealUnivNatuExte* right)
        : OperatorRealUnivNatuExte(left->holdsVariable() || right->holdsVariable()), _left(left), _right(right)
    {
    }
    ~BinaryOperatorRealUnivNatuExte() override
    {
        delete _left;
        delete _right;
    }

protected:
    RealUnivNatuExte* const _left;
    RealUnivNatuExte* const _right;
};

template <class Op>
class UnaryRealUnivNatuExte : public UnaryOperatorRealUnivNatuExte {
public:
    using UnaryOperatorRealUnivNatuExte::UnaryOperatorRealUnivNatuExte;
    RealInterval eval() override { return R = Op::value(_leaf->eval()); }
    RealInterval univariate_eval() override { return is_variable ? Op::value(_leaf->univariate_eval()) : R; }
};

template <class Op>
class BinaryRealUnivNatuExte : public BinaryOperatorRealUnivNatuExte {
public:
    using BinaryOperatorRealUnivNatuExte::BinaryOperatorRealUnivNatuExte;
    RealInterval eval() override
    {
        RealInterval r = _right->eval();
        return R = Op::value(_left->eval(), r);
    }
    RealInterval univariate_eval() override
    {
        if (!is_variable) return R;
        RealInterval r = _right->univariate_eval();
        return Op::value(_left->univariate_eval(), r);
    }
};

using PlusUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<UPlusOp>;
using MinusUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<UMinusOp>;
using LogUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<LogOp>;
using ExpUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<ExpOp>;
using SqrUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<SqrOp>;
using SqrtUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<SqrtOp>;
using SinUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<SinOp>;
using CosUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<CosOp>;
using TanUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<TanOp>;
using ASinUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<ASinOp>;
using ACosUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<ACosOp>;
using ATanUnaryOperatorRealUnivNatuExte = UnaryRealUnivNatuExte<ATanOp>;
using PlusBinaryOperatorRealUnivNatuExte = BinaryRealUnivNatuExte<PlusOp>;
using MinusBinaryOperatorRealUnivNatuExte = BinaryRealUnivNatuExte<MinusOp>;
using TimesBinaryOperatorRealUnivNatuExte = BinaryRealUnivNatuExte<TimesOp>;
using DivBinaryOperatorRealUnivNatuExte = BinaryRealUnivNatuExte<DivOp>;
using PowBinaryOperatorRealUnivNatuExte = BinaryRealUnivNatuExte<PowOp>;
using NthRootBinaryOperatorRealUnivNatuExte = BinaryRealUnivNatuExte<NthRootOp>;

struct RealUnivNatuExteConstructionAlgo
    : ParallelTreeBuilder<RealUnivNatuExte, UnaryRealUnivNatuExte, BinaryRealUnivNatuExte> {
    RealVariable* variable;

    explicit RealUnivNatuExteConstructionAlgo(RealVariable* designated) : variable(designated) {}
    ResultType onCst(Real c) { return new ConstantRealUnivNatuExte(c); }
    ResultType onItvCst(RealInterval const& value) { return new IntervalRealUnivNatuExte(value); }
    ResultType onVar(RealVariable* v) { return new VariableRealUnivNatuExte(*v, v == variable); }
};

}  // namespace pellum
