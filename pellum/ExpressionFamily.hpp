#pragma once
// The node classes shared by the two expression families (plain and labelled).
// Each family instantiates them over its own abstract node class E, which
// provides a constructor from a Kind, display(), isRemovable() and a virtual
// destructor; the families stay unrelated types with identical behaviour.
//
// Ownership: an operator owns its removable operands (everything but
// variables) and deletes them; variables belong to the caller.

#include <ostream>

#include "pellum/AutoRegistered.hpp"
#include "pellum/Operators.hpp"
#include "pellum/RealInterval.hpp"
#include "pellum/Variable.hpp"

namespace pellum {

enum Kind { VAR = 0, REAL_CST = 1, ITV_CST = 2, UNOP = 3, BINOP = 4, NARY_OP = 5 };

template <class E>
class BasicConstant : public E {
public:
    explicit BasicConstant(Real value) : E(REAL_CST), _value(value) {}
    Real value() const { return _value; }
    void display(std::ostream& str) const override { str << _value; }

private:
    Real _value;
};

template <class E>
class BasicIntervalConstant : public E {
public:
    explicit BasicIntervalConstant(RealInterval const& value) : E(ITV_CST), _value(value) {}
    RealInterval const& value() const { return _value; }
    void display(std::ostream& str) const override { str << _value; }

private:
    RealInterval _value;
};

// Destruction runs in reverse base order: the registry entry goes first, then
// the name, then the expression part.
template <class E, class Self>
class BasicVariable : public E, public Variable, public AutoRegistered<Self> {
public:
    BasicVariable(char const* name, RealInterval const& range) : E(VAR), Variable(name), _range(range) {}
    explicit BasicVariable(RealInterval const& range) : BasicVariable(nullptr, range) {}
    explicit BasicVariable(char const* name) : BasicVariable(name, RealInterval()) {}
    BasicVariable() : BasicVariable(nullptr, RealInterval()) {}

    // The current domain; narrowing operators and projections change it in place.
    RealInterval const& range() const { return _range; }
    RealInterval& range() { return _range; }

    bool isRemovable() const override { return false; }

    // Its name, or "v_", the registration id and the domain in braces.
    void display(std::ostream& str) const override
    {
        if (name() != nullptr) {
            str << name();
        } else {
            str << "v_" << this->registration_id() << "{" << _range << "}";
        }
    }

private:
    RealInterval _range;
};

template <class E>
class BasicOperator : public E {
public:
    // The operator's display text.
    virtual char const* name() const = 0;
    void display(std::ostream& str) const override { str << name(); }

protected:
    explicit BasicOperator(Kind kind) : E(kind) {}
};

template <class E>
class BasicUnaryOperator : public BasicOperator<E> {
public:
    explicit BasicUnaryOperator(E* leaf) : BasicOperator<E>(UNOP), _leaf(leaf) {}
    // The operand is owned: a copy would free it twice.
    BasicUnaryOperator(BasicUnaryOperator const&) = delete;
    BasicUnaryOperator& operator=(BasicUnaryOperator const&) = delete;
    ~BasicUnaryOperator() override
    {
        if (_leaf->isRemovable()) delete _leaf;
    }

    E* leaf() const { return _leaf; }

    void display(std::ostream& str) const override
    {
        str << this->name() << "(";
        _leaf->display(str);
        str << ")";
    }

private:
    E* const _leaf;
};

template <class E>
class BasicBinaryOperator : public BasicOperator<E> {
public:
    BasicBinaryOperator(E* left, E* right) : BasicOperator<E>(BINOP), _left(left), _right(right) {}
    BasicBinaryOperator(BasicBinaryOperator const&) = delete;
    BasicBinaryOperator& operator=(BasicBinaryOperator const&) = delete;
    ~BasicBinaryOperator() override
    {
        if (_left->isRemovable()) delete _left;
        if (_right->isRemovable()) delete _right;
    }

    E* left() const { return _left; }
    E* right() const { return _right; }

    void display(std::ostream& str) const override
    {
        str << "(";
        _left->display(str);
        str << ")" << this->name() << "(";
        _right->display(str);
        str << ")";
    }

private:
    E* const _left;
    E* const _right;
};

// One concrete operator class per family and operator; Op supplies the text.
template <class E, class Op>
class UnaryOperatorNode : public BasicUnaryOperator<E> {
public:
    using BasicUnaryOperator<E>::BasicUnaryOperator;
    char const* name() const override { return Op::text; }
};

template <class E, class Op>
class BinaryOperatorNode : public BasicBinaryOperator<E> {
public:
    using BasicBinaryOperator<E>::BasicBinaryOperator;
    char const* name() const override { return Op::text; }
};

}  // namespace pellum
