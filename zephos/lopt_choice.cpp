/*
 * Stores the environment's set-up number in setting_61, which stays unchanged when the variable is
 * unset.
 */
#include "zephos/lopt_choice.hpp"

#include <cstdlib>

void read_fixed_lopt_setup(strategy_parameters& params) {
  if (char const* fixed = std::getenv("ZEPHOS_LOPT_SETUP")) params.setting_61 = std::atoi(fixed);
}
