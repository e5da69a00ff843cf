#pragma once
// Plug-in engines for the toolkit's steps: the one way a step reaches a
// plug-in. Plug-ins sit above the toolkit, so the program that links one
// registers a maker for it here under the engine's title; a step asks for
// the engine by that title and does without it when none is registered.
// A maker returns the engine ready for its first request (bound to the node
// and set up as its kind needs); it may throw what the engine throws.

#include <functional>
#include <memory>
#include <string>

#include "api/inference_engine.hpp"

namespace zeph_hcs {

using engine_maker = std::function<std::unique_ptr<zeph::inference_engine>(gptr<zeph::work_node> const&)>;

// The engine that chooses the hard variables of a box ("hard variables",
// "split" with "max splits").
inline constexpr char const* hard_variables_engine = "Interval Inference Splitter";
// The engine that recommends the local optimizer set-up of a problem
// ("choose", answering "choice"; see local_optimization in hcs_toolkit.hpp).
inline constexpr char const* lopt_chooser_engine = "Locopt Chooser";
// The engine that builds a linear relaxation of the box and bounds linear
// functions over it rigorously ("relax", "bound"; see the linear steps in
// hcs_toolkit.hpp).
inline constexpr char const* linear_relaxation_engine = "Slope Relaxation";

// Registers (or replaces; an empty maker removes) the maker of title.
void register_engine(std::string const& title, engine_maker make);
// A new engine of title bound to node; null when none is registered.
std::unique_ptr<zeph::inference_engine> make_engine(std::string const& title, gptr<zeph::work_node> const& node);

}  // namespace zeph_hcs
