#pragma once
// The caches' validity test: a node's cached result stays valid while none of
// the variables below it changed.

#include "api/variable_indicator.hpp"

namespace zeph {

// True when `changed` is null or empty, when the node depends on no variable,
// or when the two indicators share no variable.
bool no_changed_variable(variable_indicator const& below,
                         variable_indicator const* changed);

}  // namespace zeph
