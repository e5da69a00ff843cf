#pragma once
// Slots of a user-defined kind's callback table used by the first-order
// evaluators, with the signatures the slots are converted back to.

#include <vector>

#include "api/variable_indicator.hpp"
#include "platform/core/expression_node.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

// The slots of the table, by the evaluator that reads them. Slot 19 (the
// interval gradient-and-value evaluator) is declared with that evaluator.
inline constexpr int double_eval_slot = 0;
inline constexpr int interval_eval_slot = 2;
inline constexpr int func_id_eval_slot = 11;
inline constexpr int ider_eval_slot = 12;
inline constexpr int forward_slope_slot = 20;
inline constexpr int backward_slope_slot = 21;
// The table has room for every slot above.
inline constexpr int user_callback_slots = 22;

// Defined by the slope evaluators, the only code that calls slope callbacks.
struct func_islp_return_type;

// Slot 0: the node's value at a point (one double per variable number).
using double_eval_callback = double (*)(std::vector<double> const& point,
                                        variable_indicator const* changed);

// Slot 2: the node's interval over the box.
using interval_eval_callback = interval (*)(std::vector<interval> const& box,
                                            variable_indicator const* changed);
// Slot 11: the node's value over the node ranges; fills the node's partials.
using func_id_eval_callback = interval (*)(std::vector<interval> const& ranges,
                                           variable_indicator const* changed,
                                           std::vector<interval>& partials);

// Slot 20: value at the center, range and enclosure of the value at the center
// over the box (ranges by node number); fills the node's slope slots.
using forward_slope_callback = func_islp_return_type (*)(std::vector<interval> const& ranges,
                                                         variable_indicator const& changed,
                                                         std::vector<interval>& slots);
// Slot 21: from the node's slope slots, one slope interval per variable number.
using backward_slope_callback = std::vector<interval> (*)(std::vector<interval> const& slots,
                                                          variable_indicator const& changed);

// The node's callback for `slot` converted to Callback, or null.
template <class Callback>
Callback user_callback_for(expression_node const& n, int slot) {
  if (n.user_evaluators == nullptr || n.user_evaluators->table == nullptr)
    return nullptr;
  return reinterpret_cast<Callback>(n.user_evaluators->table[slot]);
}

}  // namespace zeph
