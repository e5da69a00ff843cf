#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/core/model.hpp"
#include "platform/services/gams_ast.hpp"

namespace zeph::gams {

// A row linear in its variables (sums, negations, literals, variables and
// products of one literal and one such expression) whose literals have fractional digits
// holds exactly when both sides are multiplied by a power of ten that makes
// every literal an integer. That power's exponent: 0 when no literal needs
// it, none when the row has another shape or a scaled literal or the power
// would be no double. Scaled, the row's literals are exact and it stays
// linear, where decimal literals would be nodes that enclose them.
// `term`, when given, counts as a variable (the objective variable a row
// defines).
std::optional<int> integer_scale(const expr& lhs, const expr& rhs,
                                 const std::map<std::string, model::walker>& variables,
                                 const expr* term = nullptr);

}  // namespace zeph::gams
