#pragma once
// The objective variable of an epigraph objective, set from the other
// variables: a minimax model minimizes t subject to rows g_i(x) - t <= 0, and
// a point found by sampling or local optimization carries any t above the
// rows' maximum, which bounds the minimum no better than t itself.

#include <optional>
#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

// The variable number of the objective when the objective, minimized, is
// one variable or a positive multiple of it plus a constant.
std::optional<unsigned> objective_variable(model const& m);

// x (one value per original variable) with the objective variable of an
// epigraph objective (the objective is one variable t, minimized, that
// enters only inequality rows, each affinely, and some bound it below) set to the least value those rows and its own
// lower bound allow at the other coordinates. The rows whose bound on t
// comes near the largest (in double arithmetic) have it computed in interval
// arithmetic and its upper end taken, so that rounding cannot leave t below
// them; the others lie far enough below (and a point is proved feasible row
// by row afterwards anyway). x stays as it is for other objectives.
std::vector<double> with_least_epigraph_value(model const& m, std::vector<double> x);

}  // namespace zeph
