#pragma once
// How zephos picks the local optimizer set-up of each problem: the
// registered chooser engine answers (engine_registration.hpp) unless the
// environment fixes the set-up.

#include "zephos/strategy_parameters.hpp"

// The environment variable ZEPHOS_LOPT_SETUP (1 exact second derivatives,
// 2 limited-memory Hessian) fixes the set-up for every problem instead of
// the chooser, for comparing the set-ups on a problem set.
void read_fixed_lopt_setup(strategy_parameters& params);
