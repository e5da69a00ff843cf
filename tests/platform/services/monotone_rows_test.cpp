// The row test of boxes with an unbounded side: a row monotone in a variable
// is bounded with that variable at its finite end, but only where moving it
// keeps the row defined; a box it removes holds no point of the row.

#include "platform/services/monotone_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/services/double_eval.hpp"

namespace {

using zeph::interval;
using zeph::model;

constexpr double inf = std::numeric_limits<double>::infinity();

struct row_case {
  char const* what;
  interval x, y;
  interval allowed;  // for x - log(x) + 1/y (with_pole) or x - log(x)
  bool with_pole;
  bool may_hold;
};

// x - log(x) (+ 1/y), the row's nodes, and the ranges of every node.
struct row_model {
  model m;
  model::walker x, y, row;
  row_model(row_case const& c) {
    x = m.add_variable("x", c.x);
    y = m.add_variable("y", c.y);
    model::walker const lg = m.nary({x}, zeph::EXPRINFO_LOG, {1.0}, zeph::basic_alltype(0.0));
    std::vector<model::walker> terms{x, lg};
    std::vector<double> coeffs{1.0, -1.0};
    if (c.with_pole) {
      terms.push_back(m.nary({y}, zeph::EXPRINFO_RECIPROCAL, {1.0}, zeph::basic_alltype(1.0)));
      coeffs.push_back(1.0);
    }
    row = m.nary(terms, zeph::EXPRINFO_SUM, coeffs, zeph::basic_alltype(0.0));
    m.add_constraint(row, c.allowed);
  }
  std::vector<interval> ranges() const {
    std::vector<interval> r;
    for (unsigned n = 0; n < m.number_of_nodes(); ++n) r.push_back(m.node(n).bounds);
    return r;
  }
};

class MonotoneRows : public ::testing::TestWithParam<row_case> {};

TEST_P(MonotoneRows, RemovesOnlyBoxesWithoutAPointOfTheRow) {
  row_case const& c = GetParam();
  row_model rm(c);
  EXPECT_EQ(zeph::monotone_rows_may_hold(rm.m, {rm.row}, rm.ranges()), c.may_hold);
  if (c.may_hold) return;
  // Sampled points far along the unbounded side miss the row too.
  zeph::double_evaluator at(rm.m, {rm.row});
  for (double px = c.x.inf(); px < 1e300; px = px * 3.7 + 0.3)
    for (double py : {c.y.inf(), c.y.mid(), c.y.sup()}) {
      if (!std::isfinite(py)) continue;
      at.evaluate({px, py});
      EXPECT_FALSE(c.allowed.contains(at.value(0))) << px << ", " << py;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MonotoneRows,
    ::testing::Values(
        // x - log(x) >= 10 - log(10) on [10, inf): nothing at or below 5.
        // x at the point plus infinity: no real x, whatever the row allows.
        row_case{"beyond_doubles", interval(std::numeric_limits<double>::max(), inf), interval(1.0, 2.0),
                 interval(-inf, inf), false, false},
        row_case{"tail_above_cap", interval(10.0, inf), interval(1.0, 2.0), interval(-inf, 5.0), false, false},
        // x = 1 gives 1.
        row_case{"minimum_inside", interval(0.5, inf), interval(1.0, 2.0), interval(-inf, 5.0), false, true},
        // Not monotone over [0, inf) (the partial is 1 - 1/x): nothing proved.
        row_case{"not_monotone", interval(0.0, inf), interval(1.0, 2.0), interval(-inf, -1.0), false, true},
        // 1/y over [-1, 1] is unbounded (and has a pole): x = 10, y = -0.01 fits.
        row_case{"pole_elsewhere", interval(10.0, inf), interval(-1.0, 1.0), interval(-inf, 5.0), true, true},
        // The pole does not use x: x moves freely, 1/y over [1, 2] is at most 1.
        row_case{"pole_away", interval(10.0, inf), interval(1.0, 2.0), interval(-inf, 5.0), true, false}),
    [](::testing::TestParamInfo<row_case> const& info) { return std::string(info.param.what); });

}  // namespace
