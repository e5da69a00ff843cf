#include "platform/services/hcs_parameters.hpp"

#include <array>
#include <string>

#include "api/exceptions.hpp"

namespace zeph_hcs {

namespace {

// The step switches by position; a table of members rather than an array in
// the record, so that each switch keeps its own name.
constexpr std::array<bool hcs_parameters::*, hcs_parameters::n_toolkit_steps> step_members{
    &hcs_parameters::setting_01, &hcs_parameters::setting_02,     &hcs_parameters::setting_03,
    &hcs_parameters::setting_04, &hcs_parameters::setting_05,     &hcs_parameters::verbose_checks,
    &hcs_parameters::setting_07, &hcs_parameters::setting_08,     &hcs_parameters::setting_09,
    &hcs_parameters::setting_10, &hcs_parameters::setting_11,     &hcs_parameters::verbose_box_choice,
    &hcs_parameters::setting_13, &hcs_parameters::setting_14,     &hcs_parameters::setting_15,
    &hcs_parameters::setting_16, &hcs_parameters::setting_17,     &hcs_parameters::setting_18,
    &hcs_parameters::setting_19, &hcs_parameters::setting_20,     &hcs_parameters::setting_21,
    &hcs_parameters::setting_22, &hcs_parameters::setting_23,     &hcs_parameters::setting_24};

bool hcs_parameters::* step_member(std::size_t i) {
  if (i >= step_members.size())
    throw zeph::api_exception(zeph::api_data_error,
                              "hcs_parameters::toolkit_step: no step switch " + std::to_string(i));
  return step_members[i];
}

}  // namespace

bool& hcs_parameters::toolkit_step(std::size_t i) { return this->*step_member(i); }
bool hcs_parameters::toolkit_step(std::size_t i) const { return this->*step_member(i); }

}  // namespace zeph_hcs
