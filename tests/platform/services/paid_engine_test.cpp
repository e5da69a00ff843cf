/*
 * Checks the interval propagation engine on small models written as text: how far it narrows a
 * box, when it reports emptiness, what it counts and which requests it refuses. A model is bound
 * to a node whose ranges are the box. The engine reads that box and answers with a code and a
 * delta, and the tests apply the delta to a copy of the ranges. Code 0 comes with a delta to
 * apply; code 1 means an empty box and comes with none, so the code has to be looked at before the
 * delta.
 */
#include "platform/services/paid_engine.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "api/delta_bound.hpp"
#include "api/exceptions.hpp"
#include "platform/services/double_eval.hpp"
#include "tests/support/text_model_node.hpp"

namespace {

using zeph::interval;

// Ends may coincide and are compared without tolerance, so a box holds itself.
bool holds(const interval& outer, const interval& inner) {
  return outer.inf() <= inner.inf() && inner.sup() <= outer.sup();
}

struct bound_node : zeph_test::text_model_node {
  using text_model_node::text_model_node;

  // Ranges are indexed by node number, not by variable index. The result is a reference, so
  // assigning to it changes the box the next call starts from.
  interval& var(unsigned i) { return node.ranges[m->var(i)->node_num]; }

  // One call with at most sweeps sweeps; a second call of the same engine,
  // which keeps its propagation, must give the same answer.
  zeph::ie_return_type propagate(int sweeps = zeph::interval_propagation::max_sweeps) {
    // A new engine for each call of propagate, so nothing kept from an earlier box or sweep limit
    // can affect the answer.
    zeph_im::paid_engine engine(handle);
    engine.sweep_limit = sweeps;
    zeph::control_data cd;
    cd.service("improve bounds");
    cd.set("propagator type", zeph::basic_alltype(0));
    auto answer = engine.infer(cd);
    auto const again = engine.infer(cd);
    EXPECT_EQ(again.code, answer.code);
    // An answer with code 1 carries no delta, and narrowed would then read the front of an empty
    // vector.
    if (answer.code == 0 && again.code == 0) {
      std::vector<interval> const a = narrowed(answer);
      std::vector<interval> const b = narrowed(again);
      EXPECT_EQ(a.size(), b.size());
      for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        EXPECT_TRUE(a[k].inf() == b[k].inf() && a[k].sup() == b[k].sup()) << "node " << k;
    }
    // Released twice on purpose: a second release with nothing left to free must do no harm.
    engine.free_parms();
    engine.free_parms();
    return answer;
  }

  // The node's box with the answer's single delta applied.
  std::vector<interval> narrowed(const zeph::ie_return_type& a) const {
    // Needs an answer with code 0. The cast to a reference throws if the delta is of another type.
    const auto& d = dynamic_cast<const zeph::bound_delta&>(*a.deltas.front());
    // A delta comes in two forms: ranges without indices replace the whole box, while with indices
    // the i-th range belongs to node indices[i].
    if (d.indices.empty() && !d.new_ranges.empty()) return d.new_ranges;  // every node
    std::vector<interval> r = node.ranges;
    // Intersecting keeps the result inside the node's box even if a delta's range is wider. The
    // checked access turns a bad index or a missing range into an exception.
    for (std::size_t i = 0; i < d.indices.size(); ++i) r.at(d.indices[i]).intersectwith(d.new_ranges.at(i));
    return r;
  }
};

TEST(PaidEngine, NarrowsToTheConstraintAndProvesEmptiness) {
  bound_node f("Variables x, obj; x.lo = 0; x.up = 10; Equations e1, e2;\n"
               "e1.. obj =e= sqr(x - 3); e2.. x =l= 1;\nModel m /all/; Solve m using nlp minimizing obj;");
  const auto a = f.propagate();
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(a.deltas.size(), 1u);
  // From [0, 10] and x <= 1 the exact result is [0, 1]. The upper end may be rounded outward a
  // little, but an end below 1 would cut off the feasible point x = 1.
  const interval x = f.narrowed(a)[f.m->var(0)->node_num];
  EXPECT_EQ(x.inf(), 0.0);
  EXPECT_GE(x.sup(), 1.0);
  EXPECT_LT(x.sup(), 1.0 + 1e-9);

  // x >= 2 and x <= 1 share no point, so the answer must be code 1 without deltas.
  bound_node g("Variables x, obj; x.lo = 0; x.up = 10; Equations e1, e2, e3;\n"
               "e1.. obj =e= sqr(x - 3); e2.. x =g= 2; e3.. x =l= 1;\nModel m /all/; Solve m using nlp minimizing obj;");
  const auto b = g.propagate();
  EXPECT_EQ(b.code, 1);
  EXPECT_TRUE(b.deltas.empty());
}

// The last call's statistics describe that call alone, and the cumulative
// ones add every call: two calls on the same box narrow the same nodes, and
// a third on the narrowed box narrows none.
TEST(PaidEngine, StatisticsRecordTheLastCallAndAddAllCalls) {
  bound_node f("Variables x, obj; x.lo = 0; x.up = 10; Equations e1, e2;\n"
               "e1.. obj =e= sqr(x - 3); e2.. sqr(x) =l= 1;\nModel m /all/; Solve m using nlp minimizing obj;");
  zeph_im::paid_engine engine(f.handle);
  zeph::control_data cd;
  cd.service("improve bounds");
  // The first answer is dropped and its delta is not applied, so the second call starts from the
  // same box and repeats the same narrowing.
  engine.infer(cd);
  const auto answer = engine.infer(cd);
  ASSERT_EQ(answer.code, 0);
  // These are references into the engine and show the new figures after each further call.
  const zeph_im::paid_statistics& last = engine.last_stats;
  const zeph_im::paid_statistics& all = engine.cumulative_stats;
  EXPECT_EQ(last.calls, 1);
  EXPECT_EQ(all.calls, 2);
  // x goes from [0, 10] to [0, 1].
  const unsigned k = f.m->var(0)->node_num;
  ASSERT_EQ(f.node.ranges[k].sup(), 10.0);
  // The ratio is new width over old width: [0, 10] to [0, 1] gives about 0.1.
  EXPECT_DOUBLE_EQ(last.last_ratio[k], f.narrowed(answer)[k].sup() / 10.0);
  EXPECT_EQ(last.narrowings[k], 1.0);
  for (std::size_t j = 0; j < last.narrowings.size(); ++j) {
    EXPECT_EQ(all.narrowings[j], 2 * last.narrowings[j]) << j;
    EXPECT_DOUBLE_EQ(all.reduction[j], 2 * last.reduction[j]) << j;
    // Counts and reductions add up over the calls, but the ratio is that of the latest call in
    // both records.
    EXPECT_EQ(all.last_ratio[j], last.last_ratio[j]) << j;
  }

  // A copy, because the next call overwrites what last refers to.
  const zeph_im::paid_statistics twice = last;
  f.node.ranges = f.narrowed(answer);
  ASSERT_EQ(engine.infer(cd).code, 0);
  EXPECT_EQ(all.calls, 3);
  for (std::size_t j = 0; j < last.narrowings.size(); ++j) {
    EXPECT_EQ(last.narrowings[j], 0.0) << j;
    EXPECT_EQ(last.reduction[j], 0.0) << j;
    // A ratio of 1 means the width did not change.
    EXPECT_EQ(last.last_ratio[j], 1.0) << j;
    EXPECT_EQ(all.last_ratio[j], 1.0) << j;
    EXPECT_EQ(all.narrowings[j], 2 * twice.narrowings[j]) << j;
  }
}

// Nonlinear constraints and an objective cap on random boxes: every sampled
// point that satisfies the constraints (with a margin) and the cap stays in
// the narrowed box, and a box reported empty holds no such sample; so too
// with a single sweep, whose box holds the settled one.
TEST(PaidEngine, NeverLosesFeasiblePoints) {
  // The boxes drawn below have lower corners of at least -2, so z + 3, x + 3 and y + 3 are at
  // least 1, z + 4 is at least 2 and z + 2 is not negative: each log, root and quotient is defined
  // on them.
  const std::string text =
      "Variables x, y, z, obj;\n"
      "Equations e0, e1, e2, e3, e4;\n"
      "e0.. obj =e= sqr(x) + exp(y) - log(z + 3) + x*y/(z + 4);\n"
      "e1.. x*y + sqrt(z + 2) =l= 2;\n"
      "e2.. exp(x) - power(y, 3) =g= -1;\n"
      "e3.. sqr(x + z) + 2*y =l= 3;\n"
      "e4.. log(x + 3) + z/(y + 3) =g= 0.2;\n"
      "Model m /all/; Solve m using nlp minimizing obj;";
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> corner(-2.0, 1.0), side(0.2, 2.0), unit(0.0, 1.0);
  int empties = 0, narrowed_boxes = 0;
  for (int trial = 0; trial < 60; ++trial) {
    bound_node f(text);
    for (unsigned i = 0; i < 3; ++i) {
      const double lo = corner(rng);
      f.var(i) = interval(lo, lo + side(rng));
    }
    const double cap = 1.0 + 3.0 * unit(rng);
    interval& o = f.node.ranges[f.m->objective()->node_num];
    // Capping the objective node's upper end makes propagation work backward from the objective as
    // well; its lower end stays.
    o = interval(o.inf(), cap);
    const std::vector<interval> box = {f.var(0), f.var(1), f.var(2)};
    const auto a = f.propagate();
    if (a.code == 1) ++empties;
    const auto once = f.propagate(1);
    if (once.code == 0 && a.code == 0) {
      // Stopping after one sweep may leave a wider box, but never one that cuts into the settled
      // box.
      for (std::size_t k = 0; k < f.node.ranges.size(); ++k) {
        EXPECT_TRUE(holds(f.narrowed(once)[k], f.narrowed(a)[k])) << "trial " << trial << " node " << k;
      }
    }

    // The objective is root 0, so constraint j is read as value j + 1 below.
    std::vector<zeph::model::walker> roots{f.m->objective()};
    for (const auto& c : f.m->constraints()) roots.push_back(c);
    zeph::double_evaluator ev(*f.m, roots);
    for (int s = 0; s < 400; ++s) {
      std::vector<double> p(3);
      for (unsigned i = 0; i < 3; ++i) p[i] = box[i].inf() + unit(rng) * (box[i].sup() - box[i].inf());
      // The margin of 1e-9 keeps a point that meets the cap or a row only through rounding from
      // counting as feasible. An infinite bound stays infinite under it, so one-sided rows need no
      // special case.
      if (!ev.evaluate(p) || ev.value(0) > cap - 1e-9) continue;
      bool feasible = true;
      for (std::size_t j = 0; j < f.m->constraints().size(); ++j) {
        const interval b = f.m->constraints()[j]->bounds;
        feasible = feasible && ev.value(j + 1) >= b.inf() + 1e-9 && ev.value(j + 1) <= b.sup() - 1e-9;
      }
      if (!feasible) continue;
      for (const zeph::ie_return_type* answer : {&a, &once}) {
        ASSERT_EQ(answer->code, 0) << "feasible point in a box reported empty, trial " << trial;
        const auto r = f.narrowed(*answer);
        for (unsigned i = 0; i < 3; ++i)
          EXPECT_TRUE(r[f.m->var(i)->node_num].contains(p[i])) << "trial " << trial << " variable " << i;
      }
    }
    if (a.code == 0) {
      const auto r = f.narrowed(a);
      // Counts variables, not boxes: one trial can add up to three.
      for (unsigned i = 0; i < 3; ++i)
        if (r[f.m->var(i)->node_num].width() < box[i].width()) ++narrowed_boxes;
    }
  }
  // Without an empty box and a narrowed variable among the trials, the checks above could pass on
  // an engine that does nothing.
  EXPECT_GT(empties, 0);
  EXPECT_GT(narrowed_boxes, 0);
}

TEST(PaidEngine, RejectsUnknownServiceAndPropagator) {
  bound_node f("Variables x, obj; Equations e1; e1.. obj =e= sqr(x);\nModel m /all/; Solve m using nlp minimizing obj;");
  zeph_im::paid_engine engine(f.handle);
  zeph::control_data cd;
  // The beginning of a valid service name is not enough; the name must match as a whole.
  cd.service("improve");
  EXPECT_THROW(engine.infer(cd), zeph::inference_engine_exception);
  // With the service now valid, the second refusal can only come from the propagator type.
  cd.service("improve bounds");
  cd.set("propagator type", zeph::basic_alltype(3));
  EXPECT_THROW(engine.infer(cd), zeph::inference_engine_exception);
}

}  // namespace
