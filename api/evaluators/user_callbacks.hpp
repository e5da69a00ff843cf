#pragma once
// Slots of a user-defined kind's callback table used by the first-order
// evaluators, with the signatures the slots are converted back to.

#include <vector>

#include "api/variable_indicator.hpp"
#include "platform/core/expression_node.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

inline constexpr int interval_eval_slot = 2;
inline constexpr int func_id_eval_slot = 11;
inline constexpr int ider_eval_slot = 12;

// Slot 2: the node's interval over the box.
using interval_eval_callback = interval (*)(std::vector<interval> const& box,
                                            variable_indicator const* changed);
// Slot 11: the node's value over the node ranges; fills the node's partials.
using func_id_eval_callback = interval (*)(std::vector<interval> const& ranges,
                                           variable_indicator const* changed,
                                           std::vector<interval>& partials);

// The node's callback for `slot` converted to Callback, or null.
template <class Callback>
Callback user_callback_for(expression_node const& n, int slot) {
  if (n.user_evaluators == nullptr || n.user_evaluators->table == nullptr)
    return nullptr;
  return reinterpret_cast<Callback>(n.user_evaluators->table[slot]);
}

}  // namespace zeph
