// Every node kind the propagation and the point evaluator compute, checked
// against high-precision reference values: over random boxes (many reach a
// domain edge, a pole or the left half plane of arctan2), the propagation's
// forward enclosures and backward projections keep every feasible point and
// its value, and the double evaluator agrees with the reference at points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/core/expression_kinds.hpp"
#include "platform/core/model.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/interval_propagation.hpp"
#include "tests/support/mpfr_node_value.hpp"

namespace {

using zeph::interval;
using zeph::test::mpfr_real;

// Builds one-node models from a table of node kinds, samples points of random boxes, and compares
// the library's results with multiprecision values of the same node. A table entry is turned into
// a model by build, and samples pairs points of a box with their reference values. One test checks
// that propagation leaves no feasible sample out, the other that the double evaluator matches the
// reference, including where the function has no value. Both loop over the whole table, so a new
// entry is covered by both.
struct kind_case {
  const char* name;
  int kind;
  int children;
  std::vector<double> coeffs;  // empty: 1.0 per child
  zeph::basic_alltype params;
};

std::vector<kind_case> const cases{
    {"sum", zeph::EXPRINFO_SUM, 3, {2.0, -1.5, 0.5}, 0.25},
    {"linear", zeph::EXPRINFO_LINEAR, 2, {1.5, -2.0}, {}},
    {"product", zeph::EXPRINFO_PROD, 3, {}, 1.5},
    {"max", zeph::EXPRINFO_MAX, 2, {1.0, -2.0}, -1.0},
    {"min", zeph::EXPRINFO_MIN, 2, {2.0, 0.5}, 1.0},
    {"monome", zeph::EXPRINFO_MONOME, 2, {1.0, -0.5}, std::vector<int>{2, -1}},
    {"scalar product", zeph::EXPRINFO_SCPROD, 4, {1.0, 2.0, -1.0, 0.5}, {}},
    {"reciprocal", zeph::EXPRINFO_RECIPROCAL, 1, {}, 2.0},
    {"square", zeph::EXPRINFO_SQUARE, 1, {-1.5}, 0.5},
    {"sqrt", zeph::EXPRINFO_SQRT, 1, {2.0}, -0.5},
    {"abs", zeph::EXPRINFO_ABS, 1, {1.0}, -0.25},
    {"cube", zeph::EXPRINFO_IPOW, 1, {-1.0}, 3},
    {"inverse square", zeph::EXPRINFO_IPOW, 1, {2.0}, -2},
    {"exp", zeph::EXPRINFO_EXP, 1, {0.5}, 1.0},
    {"log", zeph::EXPRINFO_LOG, 1, {1.0}, 0.5},
    {"sin", zeph::EXPRINFO_SIN, 1, {2.0}, 0.3},
    {"cos", zeph::EXPRINFO_COS, 1, {-1.0}, 0.1},
    {"gauss", zeph::EXPRINFO_GAUSS, 1, {1.0}, std::vector<double>{0.5, 1.5}},
    {"real power", zeph::EXPRINFO_POW, 2, {1.0, 1.0}, 0.25},
    {"quotient", zeph::EXPRINFO_DIV, 3, {}, 2.0},
    {"arctan2", zeph::EXPRINFO_ATAN2, 2, {1.0, 1.0}, {}},
    {"scaled arctan2", zeph::EXPRINFO_ATAN2, 2, {-2.0, 0.5}, {}},
    {"if", zeph::EXPRINFO_IF, 3, {1.0, 2.0, -1.0}, interval(-0.5, 1.0)},
    {"x exp(cx)", zeph::EXPRINFO_XEXP, 1, {-1.5}, {}},
    {"asqr", zeph::EXPRINFO_ASQR, 3, {}, {}},
};

// A box side: mostly within [-3, 3], often with an end at 0 or on both
// sides of it, sometimes a single point.
interval random_side(std::mt19937_64& rng) {
  // Of six equally likely shapes, two move an end to 0 and one collapses the side to a point. a
  // and b stay unordered until the final min and max, so a = 0 with b = -2 gives [-2, 0].
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  std::uniform_int_distribution<int> shape(0, 5);
  double a = u(rng), b = u(rng);
  switch (shape(rng)) {
    case 0: a = 0.0; break;
    case 1: b = 0.0; break;
    case 2: b = a; break;
    default: break;
  }
  return interval(std::min(a, b), std::max(a, b));
}

std::vector<double> side_points(interval const& x, std::mt19937_64& rng) {
  std::vector<double> p{x.inf(), x.sup()};
  if (x.contains(0.0)) p.push_back(0.0);
  std::uniform_real_distribution<double> u(x.inf(), x.sup());
  // The clamp holds a draw within the side even if rounding carries it past an end; a point
  // outside the box would look like one that propagation had lost.
  for (int i = 0; i < 3; ++i) p.push_back(std::clamp(u(rng), x.inf(), x.sup()));
  return p;
}

struct model_of_one_node {
  zeph::model m;
  zeph::model::walker node;
};

// The node over fresh variables with the given box, as the one constraint
// with range `allowed`.
void build(model_of_one_node& g, kind_case const& c, std::vector<interval> const& box, interval allowed) {
  std::vector<zeph::model::walker> vars;
  // Variables are added in box order, so x[i] of a sample belongs to m.var(i); the propagation
  // test relies on this when it looks up ranges.
  for (std::size_t i = 0; i < box.size(); ++i) vars.push_back(g.m.add_variable("x" + std::to_string(i), box[i]));
  g.node = g.m.nary(vars, c.kind, c.coeffs, c.params);
  g.m.add_constraint(g.node, allowed);
}

// value is NaN where the node is undefined at x, so both tests check for that before using it.
struct sample {
  std::vector<double> x;
  mpfr_real value;
};

std::vector<sample> samples(zeph::expression_node const& node, std::vector<interval> const& box,
                            std::mt19937_64& rng) {
  // The single empty prefix seeds the Cartesian product; without it the loops would yield no
  // points. A side contributes five or six values, so four children give up to 6 * 6 * 6 * 6 =
  // 1296 samples.
  std::vector<std::vector<double>> points{{}};
  for (interval const& side : box) {
    std::vector<std::vector<double>> longer;
    const std::vector<double> p = side_points(side, rng);
    for (auto const& prefix : points)
      for (double v : p) {
        longer.push_back(prefix);
        longer.back().push_back(v);
      }
    points = std::move(longer);
  }
  std::vector<sample> out;
  for (auto const& x : points) {
    std::vector<mpfr_real> args;
    for (double v : x) args.emplace_back(v);
    // The reference is computed from the model's own node, so it uses the same coefficients and
    // parameters as the code under test.
    out.push_back({x, zeph::test::mpfr_node_value(node, args)});
  }
  return out;
}

TEST(NodeKindSoundness, PropagationKeepsEveryFeasiblePointAndItsValue) {
  std::mt19937_64 rng(41);
  for (kind_case const& c : cases) {
    for (int trial = 0; trial < 60; ++trial) {
      std::vector<interval> box;
      for (int i = 0; i < c.children; ++i) box.push_back(random_side(rng));
      // First the values alone (nothing to project), then an allowed range
      // around the value at one point, so that the projections narrow.
      model_of_one_node probe;
      // Reference values need a node, and the allowed range needs a reference value, hence this
      // first model without a limit; g below is built afresh with the final range.
      build(probe, c, box, interval(-INFINITY, INFINITY));
      const std::vector<sample> points = samples(*probe.node, box, rng);
      interval allowed(-INFINITY, INFINITY);
      if (trial % 2 == 1) {
        const sample& s = points[std::uniform_int_distribution<std::size_t>(0, points.size() - 1)(rng)];
        // An undefined point gives no value to place a range around, so the trial is skipped.
        if (s.value.is_nan()) continue;
        const double v = s.value.rounded(MPFR_RNDN);
        // The range contains v whatever its sign: v = 2 gives [1.4, 2.1] and v = -2 gives [-2.6,
        // -1.9]. The 0.1 on each side keeps it from shrinking to a point at v = 0.
        allowed = interval(v - 0.25 * std::fabs(v) - 0.1, v + 0.1);
      }
      model_of_one_node g;
      build(g, c, box, allowed);
      std::vector<interval> ranges;
      const bool kept = zeph::interval_propagation(g.m).run(ranges);
      for (sample const& s : points) {
        // Propagation may drop points that are undefined or miss the allowed range; the others
        // must survive. Discarding the whole box is therefore accepted only when no sample is
        // feasible.
        if (s.value.is_nan() || !zeph::test::encloses(allowed, s.value)) continue;
        ASSERT_TRUE(kept) << c.name << ": the box was discarded";
        SCOPED_TRACE(std::string(c.name) + " at trial " + std::to_string(trial));
        EXPECT_TRUE(zeph::test::encloses(ranges[g.node->node_num], s.value));
        for (int i = 0; i < c.children; ++i)
          EXPECT_TRUE(ranges[g.m.var(i)->node_num].contains(s.x[i]))
              << "x" << i << " = " << s.x[i] << " left out of " << ranges[g.m.var(i)->node_num];
      }
    }
  }
}

TEST(NodeKindSoundness, DoubleEvaluatorAgreesWithTheReferenceAtPoints) {
  std::mt19937_64 rng(43);
  for (kind_case const& c : cases) {
    std::vector<interval> box;
    for (int i = 0; i < c.children; ++i) box.push_back(interval(-3.0, 3.0));
    model_of_one_node g;
    build(g, c, box, interval(-INFINITY, INFINITY));
    // One evaluator serves every trial of a kind: its model spans [-3, 3] on each side, which
    // contains any side random_side draws.
    zeph::double_evaluator ev(g.m, {g.node});
    for (int trial = 0; trial < 40; ++trial) {
      for (interval& side : box) side = random_side(rng);
      for (sample const& s : samples(*g.node, box, rng)) {
        SCOPED_TRACE(std::string(c.name) + " at trial " + std::to_string(trial));
        const bool finite = ev.evaluate(s.x);
        if (s.value.is_nan()) {
          EXPECT_FALSE(finite) << "a value " << ev.value(0) << " where the function has none";
          continue;
        }
        ASSERT_TRUE(finite) << "no value where the reference is " << s.value.str();
        const double want = s.value.rounded(MPFR_RNDN);
        // The tolerance is absolute up to magnitude 1 and relative beyond it: a reference of 500
        // allows an error of 5e-10.
        EXPECT_NEAR(ev.value(0), want, 1e-12 * std::max(1.0, std::fabs(want)));
      }
    }
  }
}

}  // namespace
