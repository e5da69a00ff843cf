// Propagation through n-ary sums, products and quotients never removes a
// point at which the constraints hold: random nodes over boxes whose factors
// hold 0, are unbounded or are points, with the constraint bounded around its
// value at a sampled point, must keep that point in every narrowed range.

#include "platform/services/interval_propagation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

// One projection of a sum onto its terms, term by term without passing any
// over: c_i x_i within (v - nd) - (the terms before i, as narrowed) - (the
// terms after i).
std::vector<interval> plain_sum_projection(const std::vector<interval>& x, const std::vector<std::size_t>& child,
                                           const std::vector<double>& c, double nd, const interval& v) {
  std::vector<interval> r = x;
  auto term = [&](std::size_t j) { return c[j] == 1.0 ? r[child[j]] : c[j] * r[child[j]]; };
  std::vector<interval> after(child.size() + 1, interval(0.0));
  for (std::size_t j = child.size(); j-- > 0;) after[j] = term(j) + after[j + 1];
  interval before(0.0);
  for (std::size_t i = 0; i < child.size(); ++i) {
    if (c[i] != 0.0) {
      const interval u = (v - interval(nd)) - (before + after[i + 1]);
      r[child[i]].intersectwith(c[i] == 1.0 ? u : u / interval(c[i]));
      if (r[child[i]].is_empty()) return {};
    }
    before += term(i);
  }
  return r;
}

// A sum's projection passes over the terms it cannot narrow; what it gives
// must be bit for bit the projection of every term, on sums whose bounds
// narrow many terms, few or none, with unbounded and point ranges, unit and
// other coefficients, and children that appear in more than one term.
TEST(IntervalPropagation, SumProjectionEqualsProjectingEveryTerm) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> coeff(-2.0, 2.0);
  std::uniform_int_distribution<int> pick(0, 3);
  int narrowing = 0, not_narrowing = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t n = 1 + static_cast<std::size_t>(trial % 9), k = n + static_cast<std::size_t>(trial % 4);
    const sampled_box b = random_box(n, rng);
    model m;
    std::vector<model::walker> x, children;
    std::vector<std::size_t> child;
    for (std::size_t i = 0; i < n; ++i) x.push_back(m.add_variable("x" + std::to_string(i), b.ranges[i]));
    for (std::size_t j = 0; j < k; ++j) {
      child.push_back(j < n ? j : static_cast<std::size_t>(rng() % n));
      children.push_back(x[child.back()]);
    }
    std::vector<double> c(k, 1.0);
    for (double& cj : c)
      if (pick(rng) == 0) cj = coeff(rng);
    const double nd = trial % 5 == 0 ? 0.0 : coeff(rng);
    const model::walker sum = m.nary(children, zeph::EXPRINFO_SUM, c, zeph::basic_alltype(nd));
    zeph::double_evaluator at_point(m, {sum});
    at_point.evaluate(b.point);
    const double value = at_point.value(0);
    if (!std::isfinite(value)) continue;
    // From a hair's breadth around the value to a hundred times the box.
    const double slack = std::ldexp(1.0 + std::fabs(value), static_cast<int>(rng() % 40) - 33);
    m.add_constraint(sum, trial % 7 == 3 ? interval(value - slack, inf) : interval(value - slack, value + slack));

    std::vector<interval> ranges;
    for (unsigned node = 0; node < m.number_of_nodes(); ++node) ranges.push_back(m.node(node).bounds);
    zeph::interval_propagation one(m);
    one.limit_sweeps(1);
    const bool kept = one.run(ranges);
    ASSERT_TRUE(kept) << "trial " << trial;
    std::vector<interval> start;
    for (std::size_t i = 0; i < n; ++i) start.push_back(b.ranges[i]);
    const std::vector<interval> expected = plain_sum_projection(start, child, c, nd, ranges[sum->node_num]);
    ASSERT_EQ(expected.size(), n) << "trial " << trial;
    bool narrowed = false;
    for (std::size_t i = 0; i < n; ++i) {
      const interval& got = ranges[x[i]->node_num];
      EXPECT_TRUE(got.inf() == expected[i].inf() && got.sup() == expected[i].sup())
          << "trial " << trial << " x" << i << ": " << got << " against " << expected[i];
      EXPECT_TRUE(got.contains(b.point[i])) << "trial " << trial << " x" << i;
      narrowed = narrowed || got.inf() != start[i].inf() || got.sup() != start[i].sup();
    }
    ++(narrowed ? narrowing : not_narrowing);
  }
  EXPECT_GT(narrowing, 300);
  EXPECT_GT(not_narrowing, 300);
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

// A node whose range is exactly its function's enclosure over its operands'
// ranges projects nothing back for a function defined all over them; a
// square root or a log is not, and its projection still cuts the operand to
// its domain, here below a row whose own projection is skipped for that
// reason.
TEST(IntervalPropagation, DomainCutsHoldBelowExactEnclosures) {
  for (const int kind : {zeph::EXPRINFO_SQRT, zeph::EXPRINFO_LOG}) {
    model m;
    const auto x = m.add_variable("x", interval(-1.0, 4.0)), y = m.add_variable("y", interval(0.0, 1.0));
    m.add_constraint(m.nary({m.nary({x}, kind), y}, zeph::EXPRINFO_SUM), interval(-inf, 100.0));
    std::vector<interval> ranges;
    for (unsigned n = 0; n < m.number_of_nodes(); ++n) ranges.push_back(m.node(n).bounds);
    ASSERT_TRUE(zeph::interval_propagation(m).run(ranges)) << "kind " << kind;
    EXPECT_EQ(ranges[x->node_num].inf(), 0.0) << "kind " << kind;
    EXPECT_EQ(ranges[x->node_num].sup(), 4.0) << "kind " << kind;
  }
}

// A sparse model whose rows share variables and sub-expressions: sums,
// products, squares and an exponential over a chain, each row bounded
// around its value at one point p, with an objective capped just above its
// value at p.
struct chain_model {
  model m;
  std::vector<model::walker> x;
  std::vector<double> p;
  std::vector<interval> domain;

  explicit chain_model(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    constexpr std::size_t n = 8;
    for (std::size_t i = 0; i < n; ++i) {
      p.push_back(u(rng));
      x.push_back(m.add_variable("x" + std::to_string(i), interval(-3.0, 3.0)));
    }
    std::vector<model::walker> rows, squares;
    for (std::size_t i = 0; i < n; ++i) squares.push_back(m.nary({x[i]}, zeph::EXPRINFO_SQUARE));
    for (std::size_t i = 0; i + 1 < n; ++i) {
      rows.push_back(m.nary({x[i], x[i + 1]}, zeph::EXPRINFO_SUM, {1.0, -0.5}));
      rows.push_back(m.nary({x[i], x[i + 1]}, zeph::EXPRINFO_PROD));
      rows.push_back(m.nary({squares[i], squares[i + 1], m.nary({x[i]}, zeph::EXPRINFO_EXP)}, zeph::EXPRINFO_SUM));
    }
    const model::walker objective = m.nary(squares, zeph::EXPRINFO_SUM);
    zeph::double_evaluator at_point(m, [&] {
      std::vector<model::walker> all = rows;
      all.push_back(objective);
      return all;
    }());
    at_point.evaluate(p);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const double v = at_point.value(r), slack = 1e-9 * (1.0 + std::fabs(v));
      m.add_constraint(rows[r], interval(v - slack, v + slack));
    }
    m.set_objective(objective, 1);
    const double f = at_point.value(rows.size());
    m.node(objective->node_num).bounds = interval(-inf, f + 1e-9 * (1.0 + std::fabs(f)));
    for (unsigned k = 0; k < m.number_of_nodes(); ++k) domain.push_back(m.node(k).bounds);
  }

  // A random box of the domain around p.
  std::vector<interval> box_around_p(std::mt19937_64& rng) const {
    std::uniform_real_distribution<double> w(0.0, 2.0);
    std::vector<interval> r = domain;
    for (std::size_t i = 0; i < x.size(); ++i)
      r[x[i]->node_num] = interval(std::max(-3.0, p[i] - w(rng)), std::min(3.0, p[i] + w(rng)));
    return r;
  }

  void expect_holds_p(const std::vector<interval>& r, const std::string& what) const {
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_TRUE(r[x[i]->node_num].contains(p[i])) << what << ": x" << i << " = " << p[i] << " not in "
                                                     << r[x[i]->node_num];
  }
};

bool same(const std::vector<interval>& a, const std::vector<interval>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].inf() != b[k].inf() || a[k].sup() != b[k].sup()) return false;
  return true;
}

// The propagation without work skipped for having been done by an earlier
// sweep or run: sweeps that each start afresh (as the first sweep of a new
// propagation does), repeated while a range shrinks by a hundredth of its
// width, at most sweeps times.
std::vector<interval> full_sweeps(const model& m, std::vector<interval> r, int sweeps) {
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    const std::vector<interval> start = r;
    zeph::interval_propagation one(m);
    one.limit_sweeps(1);
    if (!one.run(r)) return {};
    double most = 0.0;
    for (std::size_t k = 0; k < r.size(); ++k) {
      const double w0 = start[k].sup() - start[k].inf(), w1 = r[k].sup() - r[k].inf();
      if (!(w0 > 0.0)) continue;
      most = std::max(most, std::isinf(w0) ? (std::isinf(w1) ? 0.0 : 1.0) : (w0 - w1) / w0);
    }
    if (most < 0.01) break;
  }
  return r;
}

// A propagation that skips the work its last run already did must end
// exactly where sweeps over every node end, on the next box alike (a child
// of the last result, the last box again, the last box with a variable
// halved and every other node at its bounds, as a stored box is taken up
// again, or an unrelated box) and with any sweep limit, also one that
// differs from the last run's (callers of the thread's kept propagation ask
// for different limits); every result keeps the feasible point p.
TEST(IntervalPropagation, KeptRunsEndWhereFreshRunsEnd) {
  std::mt19937_64 rng(5);
  for (int model_trial = 0; model_trial < 20; ++model_trial) {
    const chain_model c(rng);
    for (int sweeps : {1, 3, zeph::interval_propagation::max_sweeps}) {
      zeph::interval_propagation kept(c.m);
      std::vector<interval> last = c.box_around_p(rng), last_box = last;
      for (int step = 0; step < 20; ++step) {
        std::vector<interval> box = c.box_around_p(rng);
        if (step % 5 == 1) box = last_box;  // wider than where the last run ended
        if (step % 5 >= 2) {  // halve a variable, as a split does
          box = step % 5 == 4 ? last_box : last;
          const std::size_t i = static_cast<std::size_t>(step) % c.x.size();
          interval& xi = box[c.x[i]->node_num];
          const double mid = 0.5 * (xi.inf() + xi.sup());
          xi = c.p[i] <= mid ? interval(xi.inf(), mid) : interval(mid, xi.sup());
        }
        last_box = box;
        const int limit = step % 3 == 2 ? 1 : sweeps;
        std::vector<interval> fresh_result = box, kept_result = box;
        zeph::interval_propagation fresh(c.m);
        fresh.limit_sweeps(limit);
        kept.limit_sweeps(limit);
        ASSERT_TRUE(fresh.run(fresh_result));
        ASSERT_TRUE(kept.run(kept_result));
        EXPECT_TRUE(same(fresh_result, kept_result))
            << "model " << model_trial << " sweeps " << limit << " step " << step;
        EXPECT_TRUE(same(full_sweeps(c.m, box, limit), kept_result))
            << "model " << model_trial << " sweeps " << limit << " step " << step;
        c.expect_holds_p(kept_result, "run");
        last = kept_result;
      }
    }
  }
}

// A run cut short must not leave the next run any of its work as done
// unless that work was complete. On a long chain a stop comes within the
// first sweep, on a short one after it: the box the stopped run was given
// then ends where a fresh propagation ends, and so does that box with one
// node starting narrower (its operands as the last run found them), and,
// after an infeasible box, the box again. The long sum is not capped by its
// bounds, so that its range shows which terms it was enclosed from.
TEST(IntervalPropagation, RunsCutShortLeaveNoWorkDone) {
  for (const int n : {2000, 50}) {
    model m;
    std::vector<model::walker> x;
    for (int i = 0; i < n; ++i) x.push_back(m.add_variable("x" + std::to_string(i), interval(-2.0, 2.0)));
    for (int i = 0; i + 1 < n; ++i)
      m.add_constraint(m.nary({x[i], x[i + 1]}, zeph::EXPRINFO_SUM, {1.0, 1.0}, zeph::basic_alltype(0.0)),
                       interval(-1.0, 3.5));
    const model::walker total =
        m.nary(x, zeph::EXPRINFO_SUM, std::vector<double>(static_cast<std::size_t>(n), 1.0), zeph::basic_alltype(0.0));
    m.add_constraint(total, interval(-1e4, 1e4));
    std::vector<interval> bounds;
    for (unsigned k = 0; k < m.number_of_nodes(); ++k) bounds.push_back(m.node(k).bounds);
    std::vector<interval> changed = bounds, infeasible = bounds;
    for (int i = 0; i < 10; ++i) changed[x[i]->node_num] = interval(1.5, 2.0);
    std::vector<interval> total_narrowed = changed;
    total_narrowed[total->node_num] = interval(0.0, 10.0);
    infeasible[x[0]->node_num] = infeasible[x[1]->node_num] = interval(-2.0, -1.5);

    zeph::interval_propagation& kept = zeph::kept_propagation(m);
    const auto ends_as_fresh = [&](const std::vector<interval>& box, const std::string& what) {
      std::vector<interval> fresh_result = box, kept_result = box;
      ASSERT_TRUE(zeph::interval_propagation(m).run(fresh_result));
      ASSERT_TRUE(kept.run(kept_result));
      EXPECT_TRUE(same(fresh_result, kept_result)) << what << ", chain of " << n;
    };
    const auto stopped_run = [&](const std::vector<interval>& box) {
      std::vector<interval> r = box;
      ASSERT_TRUE(kept.run(r, 0, +[] { return true; }));
    };
    const auto infeasible_run = [&] {
      std::vector<interval> r = infeasible;
      ASSERT_FALSE(kept.run(r));
    };
    std::vector<interval> r = bounds;
    ASSERT_TRUE(kept.run(r));
    // After an infeasible box the next run starts afresh.
    infeasible_run();
    stopped_run(changed);
    ends_as_fresh(changed, "the stopped run's box");
    stopped_run(changed);
    ends_as_fresh(total_narrowed, "a node narrower than in the stopped run");
    infeasible_run();
    ends_as_fresh(changed, "an infeasible box");
  }
}

// Starting from a propagated box, projecting only the rows a halved
// variable reaches keeps p, and does narrow the other variables. The half
// without p goes first, as the slabs of one box follow each other: what
// its run did (or the proof that ended it) must not count for the next.
TEST(IntervalPropagation, RunFromKeepsFeasiblePoints) {
  std::mt19937_64 rng(9);
  int narrowed = 0;
  for (int model_trial = 0; model_trial < 20; ++model_trial) {
    const chain_model c(rng);
    const zeph::interval_propagation propagation(c.m);
    std::vector<interval> box = c.box_around_p(rng);
    ASSERT_TRUE(propagation.run(box));
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      const unsigned k = c.x[i]->node_num;
      const interval xi = box[k];
      const double mid = 0.5 * (xi.inf() + xi.sup());
      std::vector<interval> other = box;
      other[k] = c.p[i] <= mid ? interval(mid, xi.sup()) : interval(xi.inf(), mid);
      propagation.run_from(other, {k});
      std::vector<interval> half = box;
      half[k] = c.p[i] <= mid ? interval(xi.inf(), mid) : interval(mid, xi.sup());
      ASSERT_TRUE(propagation.run_from(half, {k})) << "model " << model_trial << " x" << i;
      c.expect_holds_p(half, "run_from");
      for (std::size_t j = 0; j < c.x.size(); ++j)
        narrowed += j != i && half[c.x[j]->node_num].width() < box[c.x[j]->node_num].width();
    }
  }
  EXPECT_GT(narrowed, 0);
}

}  // namespace

