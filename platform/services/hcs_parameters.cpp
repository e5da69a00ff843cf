/*
 * Starts a record's time budget at its construction, on both clocks, and sets its memory budget
 * and step switches.
 */
#include "platform/services/hcs_parameters.hpp"

#include <algorithm>

#include "platform/services/run_limits.hpp"

namespace zeph_hcs {

hcs_parameters::hcs_parameters()
    : start_time(std::time(nullptr)),
      clock_start(std::chrono::steady_clock::now()),
      memory_budget_mb(default_memory_budget_mb()) {
  // The array has no default initializer, so this clears it first; after the loop it would undo
  // the switches.
  std::fill(std::begin(toolkit_steps), std::end(toolkit_steps), false);
  for (step_switch on : {verbose_box_choice, setting_13, setting_14, setting_15}) toolkit_steps[on] = true;
}

}  // namespace zeph_hcs
