#pragma once

#include "pellum/RealInterval.hpp"

namespace pellum {

// A tree that encloses the value of an expression over its variables' current domains.
class RealIntervalEvaluator {
public:
    virtual ~RealIntervalEvaluator() = default;
    virtual RealInterval eval() = 0;
};

}  // namespace pellum
