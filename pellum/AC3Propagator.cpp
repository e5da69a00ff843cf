#include "pellum/AbstractPropagator.hpp"

namespace pellum {

namespace {

// The tables grow to twice the id plus one, so that ids arriving in
// increasing order rarely resize them.
template <class Table>
void cover(Table& table, int id)
{
    auto index = static_cast<std::size_t>(id);
    if (index >= table.size()) table.resize(2 * index + 1);
}

}  // namespace

void AC3_Propagator::registerOperator(NarrowingOperator& op)
{
    cover(_contains, op.registration_id());
    for (auto v = op.first_variable(); v != op.last_variable(); ++v) {
        int j = (*v)->registration_id();
        cover(_deps, j);
        _deps[static_cast<std::size_t>(j)].push_back(&op);
    }
}

void AC3_Propagator::signalVarReduced(RealVariable const& v)
{
    int j = v.registration_id();
    cover(_deps, j);
    for (NarrowingOperator* op : _deps[static_cast<std::size_t>(j)]) {
        auto k = static_cast<std::size_t>(op->registration_id());
        if (!_contains[k]) {
            _contains[k] = true;
            _queue.push_back(op);
        }
    }
}

bool AC3_Propagator::propagate()
{
    while (!_queue.empty()) {
        NarrowingOperator* op = _queue.front();
        _queue.pop_front();
        // Cleared before the run, so an operator that reduces its own
        // variables is queued again behind the others.
        _contains[static_cast<std::size_t>(op->registration_id())] = false;
        try {
            (*op)();
        } catch (Empty_Domain const&) {
            return false;
        }
    }
    return true;
}

}  // namespace pellum
