#pragma once
// Value rules of the truth-valued kinds that more than one evaluator needs.

#include <vector>

#include "api/sparse_matrix.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

// IN: v is 1 while every term lies strictly inside its interval, 0 once some
// lies on a boundary, -1 once some lies outside. Folds in term t against b;
// returns -1 when v is settled at -1 (an empty term counts as outside).
int in_value_update(interval& v, interval const& t, interval const& b);

// LEVEL: the first level (row of `levels`) whose entries contain every term.
// Folds in term t of child k, kept in `terms`; `last` marks the last child.
// The lower end is the first level every term so far may meet; the upper end
// is the first level certainly containing all terms (INT_MAX until the last
// term is in, or when there is none). Returns -1 when no level can contain
// the terms (v is then [INT_MAX, INT_MAX]).
int level_value_update(interval& v, linalg::matrix<interval> const& levels, int k,
                       interval const& t, std::vector<interval>& terms, bool last);

// NEIGHBOR: whether the pair (a, t) is one of the integer pairs listed one
// after the other in `pairs`: [1,1] for a certain match, [0,1] for a
// possible one, [0,0] otherwise.
interval neighbor_value(interval const& a, interval const& t, std::vector<int> const& pairs);

}  // namespace zeph
