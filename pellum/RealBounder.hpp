#pragma once
// Bounders: a tree parallel to an expression whose nodes cache the enclosure
// of their subterm's value (eval, bottom-up), the enclosure of the derivative
// of the whole expression with respect to the subterm (eval_grad, top-down)
// and the variables occurring in it (find_good_subterms). On these caches a
// bounder steers its subterm toward a target value by narrowing the variables'
// domains (proj) and looks for a small box where the expression is low
// (go_to_good_point).
//
// Ownership: the caller owns the root; an operator bounder owns its operands;
// variables belong to the caller.

#include <vector>

#include "pellum/EmptyDomain.hpp"
#include "pellum/Operators.hpp"
#include "pellum/ParallelTreeBuilder.hpp"
#include "pellum/RealExpression.hpp"
#include "pellum/RealIntervalEvaluator.hpp"

namespace pellum {

// The upper bound of a default interval (+infinity), and the finite stand-in
// for an infinite bound where projections need one (2^53).
extern double const INF;
extern double const MAX_FIXED_POINT;

// b with an infinite value replaced by +-MAX_FIXED_POINT.
double clampedToFixedPoint(double b);

class RealBounder : public RealIntervalEvaluator {
public:
    RealBounder() = default;
    RealBounder(RealBounder const&) = delete;
    RealBounder& operator=(RealBounder const&) = delete;

    // Stores the settings (shared by every bounder tree) and builds the
    // bounder of expr; nothing is evaluated yet.
    static RealBounder* build_from(RealExpression const& expr, double epsilon, double delta);

    // Recomputes val_t over the subtree from the variables' current domains.
    RealInterval eval() override = 0;
    // With g the derivative of the root with respect to this node, sets
    // val_df_dt throughout the subtree from the values of the last eval.
    virtual void eval_grad(RealInterval const& g) = 0;
    // Narrows the domains of the subterm's variables so that it can take a
    // value in target; throws Empty_Domain when the rules find none.
    virtual void proj(RealInterval const& target) = 0;
    // Fills the variable sets of the subtree and returns its highest good
    // subterms (every variable once, derivative without 0).
    virtual std::vector<RealBounder*> find_good_subterms() = 0;
    // How far the subterm's value moves when its leaves move by about one
    // floating-point step at their lower (left) or upper (right) ends.
    virtual RealInterval left_epsilon() const = 0;
    virtual RealInterval right_epsilon() const = 0;

    // Narrows the variables to a small box where the expression is low and
    // returns the expression's enclosure over it.
    RealInterval go_to_good_point();

    RealInterval const& read_val_t() const { return val_t; }
    RealInterval const& read_val_df_dt() const { return val_df_dt; }
    std::vector<RealVariable*> const& read_all_vars_t() const { return all_vars_t; }
    std::vector<RealVariable*> const& read_sing_oc_vars_t() const { return sing_oc_vars_t; }

    // Used by division projections (numerator window) and as the width at
    // which a variable counts as fixed.
    static inline double epsilon = 1e-06;
    static inline double delta = 1e-06;

protected:
    RealInterval val_t;
    RealInterval val_df_dt;
    // Increasing address order without repetition.
    std::vector<RealVariable*> all_vars_t;
    std::vector<RealVariable*> sing_oc_vars_t;

private:
    // Moves this good subterm to the end of its range that lowers the whole expression.
    void moveToFavourableEnd();
};

// Constants and interval constants: a fixed value.
class RealBoundFixedValue : public RealBounder {
public:
    explicit RealBoundFixedValue(RealInterval const& value) { val_t = value; }
    RealInterval eval() override { return val_t; }
    void eval_grad(RealInterval const& g) override { val_df_dt = g; }
    void proj(RealInterval const& target) override;
    std::vector<RealBounder*> find_good_subterms() override;
};

class RealBoundConstant : public RealBoundFixedValue {
public:
    explicit RealBoundConstant(Real c) : RealBoundFixedValue(RealInterval(c)) {}
    RealInterval left_epsilon() const override;
    RealInterval right_epsilon() const override;
};

class RealBoundInterval : public RealBoundFixedValue {
public:
    using RealBoundFixedValue::RealBoundFixedValue;
    RealInterval left_epsilon() const override;
    RealInterval right_epsilon() const override;
};

// One per occurrence of a variable.
class RealBoundVariable : public RealBounder {
public:
    explicit RealBoundVariable(RealVariable& var) : _var(var) {}
    RealInterval eval() override { return val_t = _var.range(); }
    void eval_grad(RealInterval const& g) override { val_df_dt = g; }
    void proj(RealInterval const& target) override;
    std::vector<RealBounder*> find_good_subterms() override;
    RealInterval left_epsilon() const override;
    RealInterval right_epsilon() const override;

private:
    RealVariable& _var;
};

class RealBoundOperator : public RealBounder {};

class RealUnaryBounder : public RealBoundOperator {
public:
    explicit RealUnaryBounder(RealBounder* leaf) : _leaf(leaf) {}
    ~RealUnaryBounder() override { delete _leaf; }
    std::vector<RealBounder*> find_good_subterms() override;
    RealInterval left_epsilon() const override { return _leaf->left_epsilon(); }
    RealInterval right_epsilon() const override { return _leaf->right_epsilon(); }

protected:
    RealBounder* const _leaf;
};

class RealBinaryBounder : public RealBoundOperator {
public:
    RealBinaryBounder(RealBounder* left, RealBounder* right) : _left(left), _right(right) {}
    ~RealBinaryBounder() override
    {
        delete _left;
        delete _right;
    }
    std::vector<RealBounder*> find_good_subterms() override;
    RealInterval left_epsilon() const override;
    RealInterval right_epsilon() const override;

protected:
    RealBounder* const _left;
    RealBounder* const _right;
};

template <class Op>
class RealBoundUnary : public RealUnaryBounder {
public:
    using RealUnaryBounder::RealUnaryBounder;
    RealInterval eval() override { return val_t = Op::value(_leaf->eval()); }
    void eval_grad(RealInterval const& g) override
    {
        val_df_dt = g;
        _leaf->eval_grad(Op::partial(g, _leaf->read_val_t(), val_t));
    }
    // Defined per operator (RealBounderProjection.cpp).
    void proj(RealInterval const& target) override;
};

template <class Op>
class RealBoundBinary : public RealBinaryBounder {
public:
    using RealBinaryBounder::RealBinaryBounder;
    RealInterval eval() override
    {
        RealInterval r = _right->eval();
        return val_t = Op::value(_left->eval(), r);
    }
    void eval_grad(RealInterval const& g) override
    {
        val_df_dt = g;
        RealInterval const& l = _left->read_val_t();
        RealInterval const& r = _right->read_val_t();
        _left->eval_grad(Op::leftPartial(g, l, r, val_t));
        if constexpr (hasExponentOperand<Op>) {
            // The value is a step function of the exponent.
            _right->eval_grad(RealInterval(0.0));
        } else {
            _right->eval_grad(Op::rightPartial(g, l, r, val_t));
        }
    }
    void proj(RealInterval const& target) override;
};

using RealBoundUnaryPlus = RealBoundUnary<UPlusOp>;
using RealBoundUnaryMinus = RealBoundUnary<UMinusOp>;
using RealBoundUnaryLog = RealBoundUnary<LogOp>;
using RealBoundUnaryExp = RealBoundUnary<ExpOp>;
using RealBoundUnarySqr = RealBoundUnary<SqrOp>;
using RealBoundUnarySqrt = RealBoundUnary<SqrtOp>;
using RealBoundUnaryCos = RealBoundUnary<CosOp>;
using RealBoundUnarySin = RealBoundUnary<SinOp>;
using RealBoundUnaryTan = RealBoundUnary<TanOp>;
using RealBoundUnaryACos = RealBoundUnary<ACosOp>;
using RealBoundUnaryASin = RealBoundUnary<ASinOp>;
using RealBoundUnaryATan = RealBoundUnary<ATanOp>;
using RealBoundBinaryPlus = RealBoundBinary<PlusOp>;
using RealBoundBinaryMinus = RealBoundBinary<MinusOp>;
using RealBoundBinaryTimes = RealBoundBinary<TimesOp>;
using RealBoundBinaryDiv = RealBoundBinary<DivOp>;
using RealBoundBinaryPow = RealBoundBinary<PowOp>;
using RealBoundBinaryNthRoot = RealBoundBinary<NthRootOp>;

template <> void RealBoundUnaryPlus::proj(RealInterval const&);
template <> void RealBoundUnaryMinus::proj(RealInterval const&);
template <> void RealBoundUnaryLog::proj(RealInterval const&);
template <> void RealBoundUnaryExp::proj(RealInterval const&);
template <> void RealBoundUnarySqr::proj(RealInterval const&);
template <> void RealBoundUnarySqrt::proj(RealInterval const&);
template <> void RealBoundUnaryCos::proj(RealInterval const&);
template <> void RealBoundUnarySin::proj(RealInterval const&);
template <> void RealBoundUnaryTan::proj(RealInterval const&);
template <> void RealBoundUnaryACos::proj(RealInterval const&);
template <> void RealBoundUnaryASin::proj(RealInterval const&);
template <> void RealBoundUnaryATan::proj(RealInterval const&);
template <> void RealBoundBinaryPlus::proj(RealInterval const&);
template <> void RealBoundBinaryMinus::proj(RealInterval const&);
template <> void RealBoundBinaryTimes::proj(RealInterval const&);
template <> void RealBoundBinaryDiv::proj(RealInterval const&);
template <> void RealBoundBinaryPow::proj(RealInterval const&);
template <> void RealBoundBinaryNthRoot::proj(RealInterval const&);

struct RealBounderConstructionAlgo : ParallelTreeBuilder<RealBounder, RealBoundUnary, RealBoundBinary> {
    ResultType onCst(Real c) { return new RealBoundConstant(c); }
    ResultType onItvCst(RealInterval const& value) { return new RealBoundInterval(value); }
    ResultType onVar(RealVariable* v) { return new RealBoundVariable(*v); }
};

// Enclosures r1, r2 of the two roots of x^2 + A x + B = 0, in the forms that
// avoid cancellation.
void xx_ax_b_roots(RealInterval const& A, RealInterval const& B, RealInterval& r1, RealInterval& r2);

}  // namespace pellum
