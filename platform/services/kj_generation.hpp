#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "api/exceptions.hpp"

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Adds the Karush-John system of the problem to m:
// - after the original variables, the objective multiplier kappa in [0, 1]
//   (sem.addinfo -1) and one multiplier y_j in [-1, 1] per problem
//   constraint (every multiplier vector can be scaled into these bounds);
// - for every original variable x_i one derivative constraint
//     -(factor * kappa * d obj / d x_i + sum_j y_j * d g_j / d x_i)
//   flagged ex_kj_derivative with sem.addinfo = -3 - (node number of x_i),
//   bounded by 0 where the variable is free, from one side where it has one
//   finite bound (its bound multiplier has a sign) and not at all where it
//   has two. With kappa = 1 and every y_j = 0 it is minus the objective's
//   partial derivative.
// Returns false and leaves m unchanged when m already carries the system.
// A kind without a derivative raises zeph::nyi_exception; original variables
// that follow other variables raise zeph::api_exception type 1. When the
// clock reaches deadline (0: none), or stop (when given) answers true, before
// every derivative is made, kj_budget_spent is raised: m then has no
// multiplier and no row, only the derivative nodes made so far, which
// nothing uses.
bool kj_generation(model& m, std::time_t deadline = 0, bool (*stop)() = nullptr);

// The time budget ended during kj_generation.
class kj_budget_spent : public api_exception {
 public:
  explicit kj_budget_spent(const std::string& msg) : api_exception(api_strategy_error, msg) {}
};

// Appends the bounds of the nodes a box does not cover yet (those added to the
// model after the box was made), bringing a work node's ranges to the grown
// model.
void extend_ranges(const model& m, std::vector<interval>& ranges);

}  // namespace zeph
