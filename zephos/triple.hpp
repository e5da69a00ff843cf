#pragma once
// Three values ordered by the first, then the second, then the third: the key
// of the inference-engine hook's column map.

#include <compare>

namespace zeph {

template <class A, class B, class C>
struct triple {
  A first;
  B second;
  C third;

  auto operator<=>(triple const&) const = default;
};

}  // namespace zeph
