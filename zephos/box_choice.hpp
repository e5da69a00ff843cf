#pragma once
// The named box choices of zephos and how each sets the toolkit's criteria.

#include <string>

#include "zephos/strategy_parameters.hpp"

// Sets params' box criteria as the choice named: "logvol" (largest box
// first), "bound" (least objective lower bound first) or "alternate" (the
// least lower bound, and every second choice the largest box). False for
// any other name, leaving params as they were.
bool apply_box_choice(std::string const& name, zeph_hcs::hcs_parameters& params);
