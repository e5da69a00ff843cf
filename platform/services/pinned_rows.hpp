#pragma once
// Pairs of inequalities that hold one row at a single value.
//
// A model file may state an equality as two inequalities, `f =L= c` and
// `-f =L= -c`; with a decimal c the reader moves its enclosing node into both
// rows, which become sums over the same terms with opposite coefficients and
// bounds that meet. No point satisfies either row strictly, so like an
// equality the pair is proved only by solving one row for the value where
// both hold.

#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

// One such pair: wherever row takes value exactly, row and partner both
// hold.
struct pinned_row {
  model::walker row;
  model::walker partner;
  double value = 0.0;
};

// The pinned pairs among the inequalities of constraints (a row in at most
// one pair). Rows a and b pair when a = c_a + sum_k w_k t_k and b = c_b -
// sum_k w_k t_k over the very same terms t_k, so that a + b = c_a + c_b
// holds wherever the terms have values; value is a bound of a's at which
// b's bounds, checked in interval arithmetic, hold too and meet (a pair
// that leaves a band of values is no pin).
std::vector<pinned_row> pinned_rows(std::vector<model::walker> const& constraints);

}  // namespace zeph
