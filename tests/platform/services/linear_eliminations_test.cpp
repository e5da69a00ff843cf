// Rows derived from two linear equality rows by cancelling a free variable
// they share: they narrow what neither row bounds alone, and keep every
// point at which both rows hold.

#include "platform/services/linear_eliminations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using zeph::interval;
using zeph::model;

constexpr double inf = std::numeric_limits<double>::infinity();

// v + w + t = 3 and 1e7 v + 1e7 w - 1e7 u = 0 (integer coefficients as the
// reader scales decimal rows), every variable free: with v, w free neither
// row bounds t or u; cancelling v (or w) leaves 1e7 t + 1e7 u = 3e7.
struct shared_free_rows {
  model m;
  model::walker t, u, v, w, g2, g3;
  shared_free_rows() {
    interval const free(-inf, inf);
    t = m.add_variable("t", free);
    u = m.add_variable("u", free);
    v = m.add_variable("v", free);
    w = m.add_variable("w", free);
    g2 = m.nary({v, w, t}, zeph::EXPRINFO_SUM, {1.0, 1.0, 1.0}, zeph::basic_alltype(0.0));
    m.add_constraint(g2, interval(3.0, 3.0));
    g3 = m.nary({v, w, u}, zeph::EXPRINFO_SUM, {1e7, 1e7, -1e7}, zeph::basic_alltype(0.0));
    m.add_constraint(g3, interval(0.0, 0.0));
  }
  std::vector<interval> ranges(interval const& rt, interval const& ru) const {
    std::vector<interval> r;
    for (unsigned n = 0; n < m.number_of_nodes(); ++n) r.push_back(m.node(n).bounds);
    r[t->node_num] = rt;
    r[u->node_num] = ru;
    return r;
  }
};

TEST(LinearEliminations, BoundWhatNeitherRowBounds) {
  shared_free_rows s;
  zeph::linear_eliminations const e(s.m, {s.g2, s.g3});
  ASSERT_FALSE(e.empty());
  // t + u = 3: t in [0, 10] and u in [0.2, 0.5] leave t in [2.5, 2.8].
  std::vector<interval> r = s.ranges(interval(0.0, 10.0), interval(0.2, 0.5));
  std::vector<unsigned> changed;
  ASSERT_TRUE(e.narrow(r, changed));
  interval const t = r[s.t->node_num];
  EXPECT_LE(t.inf(), 2.5);
  EXPECT_GT(t.inf(), 2.49);
  EXPECT_GE(t.sup(), 2.8);
  EXPECT_LT(t.sup(), 2.81);
  EXPECT_NE(std::find(changed.begin(), changed.end(), s.t->node_num), changed.end());
  // Every point of both rows in the box keeps its t.
  for (double pu = 0.2; pu <= 0.5; pu += 0.01) EXPECT_TRUE(t.contains(3.0 - pu)) << pu;
  // v and w stay free: the derived rows hold no bounded pair of them.
  EXPECT_TRUE(std::isinf(r[s.v->node_num].inf()));

  // The tail t <= -1 (u = 1/t would be in [-1, 0]) misses t + u = 3.
  r = s.ranges(interval(-inf, -1.0), interval(-1.0, 0.0));
  EXPECT_FALSE(e.narrow(r, changed));
}

TEST(LinearEliminations, OnlyFreeSharedVariablesAreCancelled) {
  // The same rows with v and w bounded: the sweeps bound everything there,
  // and no row is derived.
  shared_free_rows s;
  s.m.node(s.v->node_num).bounds = interval(-1.0, 1.0);
  s.m.node(s.w->node_num).bounds = interval(-1.0, 1.0);
  EXPECT_TRUE(zeph::linear_eliminations(s.m, {s.g2, s.g3}).empty());
}

}  // namespace
