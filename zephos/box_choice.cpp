/*
 * Maps a choice name to the criteria lists and the alternation period in params; an unrecognised
 * name returns before the first write.
 */
#include "zephos/box_choice.hpp"

namespace {

constexpr int least_first = 14;
constexpr int greatest_first = 15;

}  // namespace

bool apply_box_choice(std::string const& name, zeph_hcs::hcs_parameters& params) {
  using criteria = zeph_hcs::hcs_parameters::_choose_box;
  criteria const largest{{"logvol", greatest_first}};
  // Among equal lower bounds the larger box, whose split moves the bound most.
  criteria const least_bound{{"obj lowbound", least_first}, {"logvol", greatest_first}};
  if (name == "logvol") {
    params.box_criteria = largest;
    params.alternate_every = 0;
  } else if (name == "bound") {
    params.box_criteria = least_bound;
    params.alternate_every = 0;
  } else if (name == "alternate") {
    // Only this choice writes alternate_criteria; the other two set alternate_every to 0 and leave
    // the earlier list in place.
    params.box_criteria = least_bound;
    params.alternate_criteria = largest;
    params.alternate_every = 2;
  } else {
    return false;
  }
  params.box_choices = 0;
  return true;
}
