#pragma once
// Propagators run narrowing operators to a fixed point. Narrowing operators
// reach the live propagators through the registry
// (AutoRegistered<Propagator>::first_instance()) to report reduced domains.

#include <deque>
#include <vector>

#include "pellum/AutoRegistered.hpp"
#include "pellum/EmptyDomain.hpp"
#include "pellum/NarrowingOperator.hpp"
#include "pellum/RealExpression.hpp"

namespace pellum {

class Propagator : public AutoRegistered<Propagator> {
public:
    // The domain of v has been reduced.
    virtual void signalVarReduced(RealVariable const& v) = 0;
};

// AC-3: a first-in first-out queue of operators; a reduced variable queues
// every operator registered on it that is not queued already. Operators and
// variables are referenced, never owned, and must outlive their registration.
class AC3_Propagator : public Propagator {
public:
    // Makes the propagator aware of op and its variables; does not queue op.
    // Registering an operator twice lists it twice under each variable.
    void registerOperator(NarrowingOperator& op);
    void signalVarReduced(RealVariable const& v) override;
    // Runs queued operators until the queue is empty (true) or one of them
    // empties a domain (false; the operators still queued stay queued).
    bool propagate();

private:
    std::deque<NarrowingOperator*> _queue;
    // Indexed by an operator's id: whether it is in _queue.
    std::vector<bool> _contains;
    // Indexed by a variable's id: the operators registered on it.
    std::vector<std::vector<NarrowingOperator*>> _deps;
};

}  // namespace pellum
