// Propagation through n-ary sums, products and quotients never removes a
// point at which the constraints hold: random nodes over boxes whose factors
// hold 0, are unbounded or are points, with the constraint bounded around its
// value at a sampled point, must keep that point in every narrowed range.

#include "platform/services/interval_propagation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/services/double_eval.hpp"

namespace {

using zeph::interval;
using zeph::model;

constexpr double inf = std::numeric_limits<double>::infinity();

// A box of k variables mixing bounded, zero-containing, one-sided unbounded
// and point ranges, with one point inside it.
struct sampled_box {
  std::vector<interval> ranges;
  std::vector<double> point;
};

sampled_box random_box(std::size_t k, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  std::uniform_int_distribution<int> shape(0, 4);
  sampled_box b;
  for (std::size_t i = 0; i < k; ++i) {
    double lo = u(rng), hi = u(rng);
    if (lo > hi) std::swap(lo, hi);
    switch (shape(rng)) {
      case 0: lo = -std::fabs(lo) - 0.5; hi = std::fabs(hi) + 0.5; break;  // holds 0
      case 1: hi = inf; break;
      case 2: lo = -inf; break;
      case 3: hi = lo; break;  // a point
      default: break;
    }
    const double at = std::isinf(lo) ? (std::isinf(hi) ? u(rng) : hi - std::fabs(u(rng)))
                                     : (std::isinf(hi) ? lo + std::fabs(u(rng)) : lo + (hi - lo) * std::fabs(u(rng)) / 3.0);
    b.ranges.emplace_back(lo, hi);
    b.point.push_back(at);
  }
  return b;
}

TEST(IntervalPropagation, NaryNodesKeepSampledFeasiblePoints) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> coeff(-2.0, 2.0);
  const int kinds[] = {zeph::EXPRINFO_SUM, zeph::EXPRINFO_PROD, zeph::EXPRINFO_DIV};
  for (int trial = 0; trial < 600; ++trial) {
    const int kind = kinds[trial % 3];
    const std::size_t k = 2 + static_cast<std::size_t>(trial % 6);
    const sampled_box b = random_box(k, rng);
    model m;
    std::vector<model::walker> x;
    for (std::size_t i = 0; i < k; ++i) x.push_back(m.add_variable("x" + std::to_string(i), b.ranges[i]));
    std::vector<double> c(k, 1.0);
    if (kind == zeph::EXPRINFO_SUM)
      for (double& ci : c) ci = coeff(rng);
    const double nd = trial % 7 == 0 ? 0.0 : coeff(rng);
    const model::walker node = m.nary(x, kind, c, zeph::basic_alltype(nd));
    zeph::double_evaluator at_point(m, {node});
    at_point.evaluate(b.point);
    const double value = at_point.value(0);
    if (!std::isfinite(value)) continue;
    const double slack = 1e-9 * (1.0 + std::fabs(value));
    m.add_constraint(node, interval(value - slack, value + slack));

    std::vector<interval> ranges;
    for (unsigned n = 0; n < m.number_of_nodes(); ++n) ranges.push_back(m.node(n).bounds);
    ASSERT_TRUE(zeph::interval_propagation(m).run(ranges)) << "trial " << trial;
    for (std::size_t i = 0; i < k; ++i)
      EXPECT_TRUE(ranges[x[i]->node_num].contains(b.point[i]))
          << "trial " << trial << " kind " << kind << " child " << i << ": " << b.point[i] << " not in "
          << ranges[x[i]->node_num];
  }
}

// A stop request ends the sweeps with what was narrowed so far: no proof of
// infeasibility, and every range holds the one the full run finds.
TEST(IntervalPropagation, AStopKeepsEveryRangeSound) {
  model m;
  std::vector<model::walker> x;
  for (int i = 0; i < 2000; ++i) x.push_back(m.add_variable("x" + std::to_string(i), interval(-2.0, 2.0)));
  for (int i = 0; i + 1 < 2000; ++i)
    m.add_constraint(m.nary({x[i], x[i + 1]}, zeph::EXPRINFO_SUM, {1.0, 1.0}, zeph::basic_alltype(0.0)),
                     interval(1.0, 1.5));
  m.add_constraint(x[0], interval(0.5, 0.6));
  std::vector<interval> full, stopped;
  for (unsigned n = 0; n < m.number_of_nodes(); ++n) full.push_back(m.node(n).bounds);
  stopped = full;
  const zeph::interval_propagation propagation(m);
  ASSERT_TRUE(propagation.run(full));
  ASSERT_TRUE(propagation.run(stopped, 0, +[] { return true; }));
  bool narrower = false;
  for (unsigned n = 0; n < m.number_of_nodes(); ++n) {
    EXPECT_TRUE(stopped[n].inf() <= full[n].inf() && full[n].sup() <= stopped[n].sup()) << "node " << n;
    narrower = narrower || stopped[n].width() > full[n].width();
  }
  EXPECT_TRUE(narrower);  // the stop came before the end
}

// An empty factor leaves no point: the product is empty and so is the box.
TEST(IntervalPropagation, EmptyFactorProvesInfeasibility) {
  model m;
  const auto a = m.add_variable("a", interval(1.0, 2.0)), b = m.add_variable("b", interval(-inf, inf));
  const auto p = m.nary({a, b}, zeph::EXPRINFO_PROD);
  m.add_constraint(p, interval(0.0, 1.0));
  std::vector<interval> ranges;
  for (unsigned n = 0; n < m.number_of_nodes(); ++n) ranges.push_back(m.node(n).bounds);
  ranges[b->node_num] = interval::empty();
  EXPECT_FALSE(zeph::interval_propagation(m).run(ranges));
}

}  // namespace
