#pragma once

#include <memory>

#include "platform/core/model.hpp"
#include "platform/services/gams_ast.hpp"
#include "platform/core/load_poll.hpp"

namespace zeph::gams {

// Builds the model of a parsed problem: its variables in declaration order
// (less an objective variable that is substituted), one constraint per
// defined equation and the objective.
//
// An objective variable that is free and occurs only once, as a term +-z of
// an equality, is replaced by the expression that equality gives for it, and
// that equality is dropped. A maximized objective is negated, so the model
// always minimizes; its sense is recorded for showing results. A variable
// not fixed at one value whose range is too narrow for the doubles of its
// magnitude is carried as its offset from an anchor (gams_anchor.hpp), which
// the model records. A poll, when given, counts each expression built.
std::unique_ptr<model> build_model(const problem& p, load_poll* poll = nullptr);

}  // namespace zeph::gams
