// What the interval evaluators report about domains: how far argument ranges
// reach beyond where a function is smooth (from the value walk and the
// forward gradient walk), and that a factor without a value
// makes a product undefined even where another factor is 0.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/core/expression_kinds.hpp"
#include "platform/core/model.hpp"

namespace zeph {
namespace {

using W = model::walker;
using node_value::reach;

// x and y serve twice, as the declared bounds of the variables and as the box that is walked. For
// a unary kind y has no effect on the result.
struct reach_case {
  const char* name;
  std::function<W(model&, W, W)> build;  // over variables x and y
  interval x, y;
  reach expected;
};

// Walks root over box and returns the worst reach met on the way. The evaluator reports through a
// reference to worst, which therefore starts at smooth, the mildest state, and has to outlive the
// walk. The enclosure is handed out when value is not null.
reach walk_reach(model& m, W root, std::vector<interval> const& box, interval* value = nullptr) {
  variable_indicator vi(static_cast<unsigned>(box.size()));
  vi.set(0, static_cast<unsigned>(box.size()));
  reach worst = reach::smooth;
  const interval v = recursive_short_cut_walk(root, interval_eval(box, nullptr, m, &vi).report_reach(worst));
  if (value) *value = v;
  return worst;
}

TEST(DomainReach, EdgesPolesAndCutsOfEachRestrictedKind) {
  // The returned lambda runs later, from the table, so it captures kind, c and p by value;
  // references to these parameters would dangle by then. c is the coefficient of x and p the
  // kind's own parameter.
  auto unary = [](int kind, double c, basic_alltype p) {
    return [=](model& m, W x, W) { return m.nary({x}, kind, {c}, p); };
  };
  auto binary = [](int kind, std::vector<double> c, basic_alltype p) {
    return [=](model& m, W x, W y) { return m.nary({x, y}, kind, c, p); };
  };
  // The names tell where a range lies relative to 0. With coefficient -1 and constant 2, touching
  // becomes 2 - [0, 2] = [0, 2], so the shifted square root meets 0 at the other end of x.
  const interval inside(0.5, 2), touching(0, 2), across(-1, 2), left(-2, -1), right(1, 2);
  // An edge is a place where the value still exists but smoothness ends, as for sqrt at 0; log at
  // 0 has no value and counts as undefined. A power with its base at 0 changes from edge to
  // undefined once the exponent's range reaches 0 too.
  reach_case const cases[] = {
      {"sqrt inside", unary(EXPRINFO_SQRT, 1, 0.0), inside, right, reach::smooth},
      {"sqrt at 0", unary(EXPRINFO_SQRT, 1, 0.0), touching, right, reach::edge},
      {"sqrt across 0", unary(EXPRINFO_SQRT, 1, 0.0), across, right, reach::undefined},
      {"shifted sqrt at 0", unary(EXPRINFO_SQRT, -1, 2.0), touching, right, reach::edge},
      {"log inside", unary(EXPRINFO_LOG, 1, 0.0), inside, right, reach::smooth},
      {"log at 0", unary(EXPRINFO_LOG, 1, 0.0), touching, right, reach::undefined},
      {"reciprocal away from 0", unary(EXPRINFO_RECIPROCAL, 1, 1.0), left, right, reach::smooth},
      {"reciprocal across 0", unary(EXPRINFO_RECIPROCAL, 1, 1.0), across, right, reach::undefined},
      {"inverse square at 0", unary(EXPRINFO_IPOW, 1, -2), touching, right, reach::undefined},
      {"square across 0", unary(EXPRINFO_IPOW, 1, 2), across, right, reach::smooth},
      {"sinh-sqrt at 0", unary(EXPRINFO_SINHSQRT, 1, {}), touching, right, reach::edge},
      {"exp anywhere", unary(EXPRINFO_EXP, 1, 0.0), across, right, reach::smooth},
      {"quotient by a range across 0", binary(EXPRINFO_DIV, {1, 1}, 1.0), right, across, reach::undefined},
      {"quotient away from 0", binary(EXPRINFO_DIV, {1, 1}, 1.0), across, right, reach::smooth},
      {"power of a positive base", binary(EXPRINFO_POW, {1, 1}, 0.0), inside, across, reach::smooth},
      {"power of a base at 0", binary(EXPRINFO_POW, {1, 1}, 0.0), touching, right, reach::edge},
      {"power of a base at 0, exponent to 0", binary(EXPRINFO_POW, {1, 1}, 0.0), touching, touching,
       reach::undefined},
      {"power of a base across 0", binary(EXPRINFO_POW, {1, 1}, 0.0), across, right, reach::undefined},
      {"arctan2 right half plane", binary(EXPRINFO_ATAN2, {1, 1}, {}), across, right, reach::smooth},
      {"arctan2 left, off the axis", binary(EXPRINFO_ATAN2, {1, 1}, {}), right, left, reach::smooth},
      {"arctan2 across the cut", binary(EXPRINFO_ATAN2, {1, 1}, {}), across, left, reach::edge},
      {"arctan2 around the origin", binary(EXPRINFO_ATAN2, {1, 1}, {}), across, across, reach::undefined},
      {"monome with a negative power at 0", binary(EXPRINFO_MONOME, {1, 1}, std::vector<int>{1, -1}),
       right, touching, reach::undefined},
  };
  for (auto const& c : cases) {
    // A fresh model per case keeps nodes of earlier cases out of the node count used below.
    model m;
    W x = m.add_variable("x", c.x), y = m.add_variable("y", c.y);
    W root = c.build(m, x, y);
    EXPECT_EQ(walk_reach(m, root, {c.x, c.y}), c.expected) << c.name;
    // The forward gradient walk, over a flat order or recursively, tells the
    // same of the kinds it differentiates.
    if (!iderf_eval::computes_flat(*root)) continue;
    // Infinite ranges put no prior limit on a node's value, so the reach comes from the box alone.
    // The vector has one entry per node and must be sized after the root is built.
    std::vector<interval> const box{c.x, c.y}, ranges(m.number_of_nodes(), interval(-INFINITY, INFINITY));
    // Separate variables, since a reach left over from one walk would mask a missing report in the
    // next.
    reach flat = reach::smooth, recursive = reach::smooth;
    recursive_short_cut_walk(root, iderf_eval(box, ranges, m, nullptr).report_reach(flat));
    recursive_walk_only(root, iderf_eval(box, ranges, m, nullptr).report_reach(recursive));
    EXPECT_EQ(flat, c.expected) << c.name << " (forward gradient)";
    EXPECT_EQ(recursive, c.expected) << c.name << " (forward gradient, recursive walk)";
  }
}

// x * sqrt(y - z) at x = 0, y = -0.9, z = 0.9: undefined, in either order.
TEST(DomainReach, ZeroFactorDoesNotHideAnUndefinedOne) {
  // With the zero first, a product that stopped at it would not see the undefined factor; with the
  // zero last, multiplying by it could turn the missing value into 0.
  for (bool zero_first : {true, false}) {
    for (int kind : {EXPRINFO_PROD, EXPRINFO_MONOME}) {
      model m;
      W x = m.add_variable("x", interval(0.0)), y = m.add_variable("y", interval(-0.9));
      W z = m.add_variable("z", interval(0.9));
      // y - z is -0.9 - 0.9 = -1.8, so the square root has no real value.
      W root_arg = m.nary({m.nary({y, z}, EXPRINFO_SUM, {1.0, -1.0})}, EXPRINFO_SQRT);
      std::vector<W> factors = zero_first ? std::vector<W>{x, root_arg} : std::vector<W>{root_arg, x};
      // Coefficients and exponents of 1 make the monomial the same product as the plain kind, so
      // both must agree.
      W root = kind == EXPRINFO_PROD ? m.nary(factors, kind)
                                     : m.nary(factors, kind, {1.0, 1.0}, std::vector<int>{1, 1});
      interval v;
      EXPECT_EQ(walk_reach(m, root, {interval(0.0), interval(-0.9), interval(0.9)}, &v), reach::undefined);
      // The value has to be the empty interval: a 0 here would claim a product that exists nowhere
      // in the box.
      EXPECT_TRUE(v.is_empty()) << (zero_first ? "zero first " : "zero last ") << kind << ": " << v;
    }
  }
}

}  // namespace
}  // namespace zeph
