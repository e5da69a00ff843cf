#pragma once

namespace pellum {

// Thrown when a projection or narrowing leaves a variable's domain empty: the
// constraints have no solution inside the domains.
class Empty_Domain {};

}  // namespace pellum
