#pragma once
// Exact test of a relaxation row at a point: the sum of coefficient times
// coordinate is formed in MPFR (exact for doubles) and compared with the
// row's bounds.

#include <mpfr.h>

#include <vector>

#include "engines/tressel/linrel_slope.hpp"
#include "tests/support/mpfr_real.hpp"

namespace zeph::testing {

inline bool row_holds(zeph_im::relaxation_row const& row, std::vector<double> const& x) {
  test::mpfr_real sum(0.0);
  auto const& idx = row.first.indices();
  auto const& val = row.first.values();
  for (std::size_t e = 0; e < idx.size(); ++e)
    sum = sum + test::mpfr_real(val[e]) * test::mpfr_real(x.at(static_cast<std::size_t>(idx[e])));
  return mpfr_cmp_d(sum.get(), row.second.lo) >= 0 && mpfr_cmp_d(sum.get(), row.second.hi) <= 0;
}

}  // namespace zeph::testing
