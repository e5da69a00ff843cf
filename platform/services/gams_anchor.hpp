#pragma once

#include <optional>

namespace zeph::gams {

// Where a variable's range [lo, hi] holds so few doubles that the constants
// of a problem near it need not be doubles (at 2^53 the doubles are two
// apart, so x >= 2^53 + 1 has no double bound), the variable is carried as
// its offset from an anchor: the double in the range with the fewest
// significant bits. The offsets' bounds lo - anchor and hi - anchor are
// exact, and so are the differences between the anchor and the constants
// near it, which is what lets a row like x >= 2^53 + 1 become y >= 1.
// None for any other range (infinite, containing 0, one step wide, or fine
// enough that doubles resolve it).
std::optional<double> anchor_for_range(double lo, double hi);

}  // namespace zeph::gams
