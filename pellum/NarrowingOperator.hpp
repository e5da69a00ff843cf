#pragma once
// A narrowing step over some variables, written by the library's users and run
// by the propagators. operator()() narrows the domains of the variables in
// _args in place (through RealVariable::range()) and throws Empty_Domain when
// one becomes empty; it tells the propagators about every domain it reduced.

#include <vector>

#include "pellum/AutoRegistered.hpp"
#include "pellum/RealExpression.hpp"

namespace pellum {

class NarrowingOperator : public AutoRegistered<NarrowingOperator> {
public:
    using const_iterator = std::vector<RealVariable*>::const_iterator;

    NarrowingOperator() = default;
    explicit NarrowingOperator(std::vector<RealVariable*> args) : _args(std::move(args)) {}

    virtual void operator()() = 0;

    const_iterator first_variable() const { return _args.begin(); }
    const_iterator last_variable() const { return _args.end(); }

protected:
    std::vector<RealVariable*> _args;
};

}  // namespace pellum
