#pragma once
// How zephos picks the local optimizer set-up of each problem.

#include "zephos/strategy_parameters.hpp"

// Installs the chooser engine "Locopt Chooser" as the toolkit's chooser of
// the local optimizer set-up. The environment variable ZEPHOS_LOPT_SETUP
// (1 exact second derivatives, 2 limited-memory Hessian) fixes the set-up
// for every problem instead, for comparing the set-ups on a problem set.
void use_locopt_chooser(strategy_parameters& params);
