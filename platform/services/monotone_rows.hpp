#pragma once
// A row test for boxes with an unbounded side, where the natural enclosure
// of a row is usually unbounded too (x - log(x) over [10, inf) encloses as
// (-inf, inf)), so that no sweep of the propagation can remove the box.
//
// Where a row's partial derivative in a variable has one sign over the box,
// the row's least (greatest) value over the box is taken with that variable
// at one end of its range: enclosing the row with such variables fixed at
// their finite ends gives bounds that are finite wherever the remaining
// ranges are, and a row whose bounds so found miss its allowed range holds
// nowhere on the box.

#include <functional>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Whether some root (of roots) can take a value in its range on the box.
// ranges holds one range per node of m, by node number: a root's range is
// the set of values allowed to it, a variable's node range its range on the
// box. False only when a root is proved to miss its range everywhere on the
// box where the model is defined, or when a variable's range is the point
// minus or plus infinity ([-inf, -DBL_MAX] or [DBL_MAX, inf]).
// out_of_time, when given, is asked before each row: a model of thousands
// of rows and variables takes seconds, and once it answers true the rows
// not yet looked at are taken to hold (nothing is proved of them).
bool monotone_rows_may_hold(model const& m, std::vector<model::walker> const& roots,
                            std::vector<interval> const& ranges,
                            std::function<bool()> const& out_of_time = {});

}  // namespace zeph
