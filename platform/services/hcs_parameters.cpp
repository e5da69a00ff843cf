#include "platform/services/hcs_parameters.hpp"

#include <algorithm>

namespace zeph_hcs {

hcs_parameters::hcs_parameters() : start_time(std::time(nullptr)) {
  std::fill(std::begin(toolkit_steps), std::end(toolkit_steps), false);
  for (step_switch on : {verbose_box_choice, setting_13, setting_14, setting_15}) toolkit_steps[on] = true;
}

}  // namespace zeph_hcs
