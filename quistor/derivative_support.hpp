#pragma once
// Which interval derivative evaluators can differentiate a problem, and the
// evaluation settings a file runs with when the chosen ones cannot: another
// evaluator that can, or none, so that a file is never lost to a refusal.

#include <ostream>

#include "quistor/strategy_parameters.hpp"

namespace zeph_im {
class qix_engine;
}

// The settings requested, with each derivative the engine's evaluators would
// refuse on the engine's problem replaced by one they compute, or dropped:
// without a gradient the boxes are processed with enclosures and bisection
// only, without a Hessian there is no Newton test, the centered forms stay
// of order 1 and there is no local optimization (the local optimizer needs
// second derivatives as much). Writes one line to warnings when anything
// changed.
//
// A Hessian is used only for an objective made of smooth kinds: interval
// Newton rests on a differentiable gradient, which min, max, abs and
// conditionals do not have.
strategy_parameters::eval_settings supported_settings(zeph_im::qix_engine const& engine,
                                                      strategy_parameters::eval_settings requested,
                                                      std::ostream& warnings);
