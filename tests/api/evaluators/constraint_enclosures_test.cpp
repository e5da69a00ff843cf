// The constraint enclosures are kept from box to box and only the
// nodes below a changed variable are enclosed again: over a run of boxes that
// change none, one, a few or all variables (some going back to earlier
// ranges), across a change of the graph and alternating with another model,
// each enclosure is the one a walk over the whole graph gives; and a model
// made where a freed one stood (a following problem file) is enclosed as
// itself, not through what was kept for its predecessor.

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/evaluators/constraint_enclosures.hpp"

namespace zeph {
namespace {

using W = model::walker;
constexpr double inf = std::numeric_limits<double>::infinity();

// Six variables in [-2, 3]; constraints over shared subexpressions of several
// kinds, a product and a quotient that may hold zero, a linear form (which
// reads its variables' ranges from its row, not from child nodes), a bare
// variable, and a sum of many terms, whose steps lie far apart in the order
// from the variables they read.
void build(model& m) {
  std::vector<W> x;
  for (int i = 0; i < 6; ++i) x.push_back(m.add_variable("x" + std::to_string(i), {-2, 3}));
  W sq = m.nary({x[0]}, EXPRINFO_SQUARE, {1.0}, 0.5);
  W ex = m.nary({x[1]}, EXPRINFO_EXP, {0.3}, 0.0);
  W pr = m.nary({sq, x[2], ex}, EXPRINFO_PROD, {}, 2.0);
  W sn = m.nary({m.nary({x[3], x[4]}, EXPRINFO_SUM, {1.0, -1.0}, 0.0)}, EXPRINFO_SIN, {1.0}, 0.0);
  m.add_constraint(m.nary({pr, sn, x[5]}, EXPRINFO_SUM, {1.0, 3.0, -1.0}, 1.0), {-1, 1});
  m.add_constraint(m.nary({sq, m.nary({x[4], x[5]}, EXPRINFO_SUM, {1.0, 1.0}, 3.5)}, EXPRINFO_DIV, {1.0, 1.0}, 1.0),
                   {0, 2});
  m.add_constraint(m.nary({pr, sn}, EXPRINFO_MAX, {1.0, -2.0}, -inf), {-inf, 0});
  m.add_constraint(m.nary({m.linear_form({{1, 2.0}, {4, -1.0}}), sq}, EXPRINFO_PROD, {}, 1.0), {-3, 3});
  m.add_constraint(x[3], {-1, 1});
  std::vector<W> terms;
  for (int k = 0; k < 90; ++k)
    terms.push_back(m.nary({m.nary({x[k % 6]}, EXPRINFO_SIN, {(k + 1) / 16.0}, 0.0)}, EXPRINFO_SQUARE, {1.0}, 0.0));
  m.add_constraint(m.nary(terms, EXPRINFO_SUM, std::vector<double>(terms.size(), 1.0), 0.0), {0, 40});
}

std::vector<interval> whole_walk(model const& m, std::vector<interval> const& box, bool intersect_bounds,
                                 node_value::reach& worst) {
  variable_indicator all(static_cast<int>(m.number_of_variables()));
  all.set(0, static_cast<int>(m.number_of_variables()));
  return walk_each_root(m.constraints(), interval_eval(box, nullptr, m, &all, intersect_bounds).report_reach(worst));
}

// Both kept walks, the natural one and the one within the nodes' bounds
// (kept apart, each from its own last box), against whole walks; with the
// reach the walks report (the quotient's divisor may hold zero), which the
// steps kept from the last box report as well. The walk within the bounds
// is asked for the reach every time, the natural one only when
// natural_reach is set (from some step on, after walks that kept none).
void expect_whole_walk(model const& m, std::vector<interval> const& box, std::string const& where,
                       bool natural_reach = false) {
  for (bool const bounded : {false, true}) {
    node_value::reach got_reach = node_value::reach::smooth, want_reach = node_value::reach::smooth;
    bool const with_reach = bounded || natural_reach;
    std::vector<interval> const got = with_reach ? root_enclosures(m, m.constraints(), box, bounded, &got_reach)
                                                 : constraint_enclosures(m, box);
    std::vector<interval> const want = whole_walk(m, box, bounded, want_reach);
    if (with_reach) {
      EXPECT_EQ(got_reach, want_reach) << where;
    }
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t k = 0; k < got.size(); ++k) {
      std::string const what = where + ", constraint " + std::to_string(k) + (bounded ? ", within bounds" : "");
      if (want[k].is_empty()) {
        EXPECT_TRUE(got[k].is_empty()) << what;  // a range that misses the bounds
        continue;
      }
      EXPECT_EQ(got[k].lo, want[k].lo) << what;
      EXPECT_EQ(got[k].hi, want[k].hi) << what;
    }
  }
}

TEST(constraint_enclosures, follow_every_change_of_the_box_and_the_graph) {
  model m, other;
  build(m);
  build(other);
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> at(-2.0, 3.0);
  auto const random_range = [&] {
    double a = at(rng), b = at(rng);
    return a <= b ? interval(a, b) : interval(b, a);
  };
  std::vector<interval> box(6, interval(-2, 3));
  std::vector<interval> const first = box;
  for (int step = 0; step < 300; ++step) {
    int const changes = step % 7 == 0 ? 0 : step % 5 == 0 ? 6 : 1 + step % 3;
    for (int c = 0; c < changes; ++c) box[std::uniform_int_distribution<int>(0, 5)(rng)] = random_range();
    if (step % 50 == 49) box = first;  // back to a box seen long before
    expect_whole_walk(m, box, "step " + std::to_string(step), step >= 100);
    if (step % 20 == 10) expect_whole_walk(other, box, "other model, step " + std::to_string(step));
    if (step == 155) {
      // A new constraint changes the graph and the number of enclosures.
      m.add_constraint(m.nary({m.var(0), m.var(5)}, EXPRINFO_PROD, {}, 1.0), {-1, 1});
    }
  }
}

// A kept walk first asked for the reach after walks that were not: the
// steps it keeps from those walks still count (here the square root, over
// a range that holds negative points, which no change reaches).
TEST(constraint_enclosures, a_reach_asked_late_counts_the_steps_kept) {
  model m;
  W x = m.add_variable("x", {-1, 1}), y = m.add_variable("y", {0, 1});
  m.add_constraint(m.nary({m.nary({x}, EXPRINFO_SQRT, {1.0}, 0.0), y}, EXPRINFO_SUM, {1.0, 1.0}, 0.0), {0, 2});
  std::vector<interval> box = {interval(-1, 1), interval(0, 1)};
  constraint_enclosures(m, box);
  box[1] = interval(0.5, 1);
  node_value::reach worst = node_value::reach::smooth;
  root_enclosures(m, m.constraints(), box, false, &worst);
  EXPECT_EQ(worst, node_value::reach::undefined);
}

// The kept enclosures are found by the model's address, which a freed
// model hands on to the next one made in its place. Both models here have
// the same node numbers and box, and differ only in their functions.
TEST(constraint_enclosures, a_model_made_where_a_freed_one_stood_is_enclosed_as_itself) {
  alignas(model) unsigned char place[sizeof(model)];
  std::vector<interval> const box(2, interval(1, 2));
  auto const make = [&](bool product) {
    model* m = new (place) model();
    W x = m->add_variable("x", {1, 2}), y = m->add_variable("y", {1, 2});
    m->add_constraint(product ? m->nary({x, y}, EXPRINFO_PROD, {}, 1.0)
                              : m->nary({x, y}, EXPRINFO_SUM, {1.0, 1.0}, 0.0),
                      {-10, 10});
    return m;
  };
  model* first = make(true);
  expect_whole_walk(*first, box, "the first model");
  first->~model();
  model* second = make(false);
  ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
  std::vector<interval> const got = constraint_enclosures(*second, box);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].lo, 2.0);
  EXPECT_EQ(got[0].hi, 4.0);
  second->~model();
}

}  // namespace
}  // namespace zeph
