#pragma once
// Lets a kelp column hold a delta: the delta table keeps each registered
// delta in its column "delta".

#include <ostream>

#include "api/delta.hpp"
#include "api/kelp_value.hpp"

namespace kelp {

template <>
struct value_traits<zeph::delta> {
  static bool equal(zeph::delta const& a, zeph::delta const& b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return *a == *b;
  }
  static void print(std::ostream& out, zeph::delta const& d) {
    if (d) out << d->action();
  }
};

}  // namespace kelp
