#pragma once

#include "platform/core/interval.hpp"
#include "platform/services/gams_affine.hpp"

namespace zeph::gams {

// A node whose interval value is [0, 1] and whose double value is 0, built
// from constants only: (H + 1/2) - H with H a whole number where the doubles
// are one apart, so that H + 1/2 rounds outward to [H, H + 1]. Each tag gives
// a node of its own: values that merely share an enclosure are different
// numbers, and one node would tie what is learnt about one to the other.
model::walker unit_interval_node(model& m, unsigned tag);

// A number known only to lie in `value` (finite bounds) as the form
// lo + (hi - lo) * unit: its interval value encloses `value` (outward
// rounded), its double value is lo.
affine enclosure_form(const interval& value, model::walker unit);

}  // namespace zeph::gams
