#pragma once
// Lets kelp columns hold intervals: every empty interval has NaN bounds, so
// plain comparison of the bounds would make an empty value differ from itself.

#include <ostream>

#include "api/kelp_value.hpp"
#include "platform/core/interval.hpp"

namespace kelp {

template <>
struct value_traits<zeph::interval> {
  static bool equal(zeph::interval const& a, zeph::interval const& b) {
    if (a.is_empty() || b.is_empty()) return a.is_empty() && b.is_empty();
    return a.inf() == b.inf() && a.sup() == b.sup();
  }
  static void print(std::ostream& out, zeph::interval const& v) { out << v; }
};

}  // namespace kelp
