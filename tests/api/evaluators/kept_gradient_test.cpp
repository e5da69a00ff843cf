// The objective's forward gradient is kept from box to box and only the nodes
// below a changed variable are computed again: over a run of boxes that
// change none, one, a few or all variables (some reaching the edge of a
// square root's or a logarithm's domain, or a pole, and going back), across
// a change of the graph and alternating with another model, the value, the
// gradient and the reach are those of a walk over the whole graph.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "api/evaluators/kept_gradient.hpp"
#include "api/evaluators/short_cut_walk.hpp"

namespace zeph {
namespace {

using W = model::walker;
using node_value::reach;

// Six variables in [-2, 3]; an objective over shared subexpressions: kinds
// with a domain (square root, logarithm, reciprocal, quotient), a product,
// a linear form, a bare variable and a sum of many terms, whose steps lie
// far apart in the order from the variables they read.
void build(model& m) {
  std::vector<W> x;
  for (int i = 0; i < 6; ++i) x.push_back(m.add_variable("x" + std::to_string(i), {-2, 3}));
  W sq = m.nary({x[0]}, EXPRINFO_SQUARE, {1.0}, 0.5);
  W rt = m.nary({x[1]}, EXPRINFO_SQRT, {1.0}, 1.0);
  W lg = m.nary({x[2]}, EXPRINFO_LOG, {1.0}, 0.0);
  W rc = m.nary({x[3]}, EXPRINFO_RECIPROCAL, {1.0}, 1.0);
  W qt = m.nary({sq, m.nary({x[4], x[5]}, EXPRINFO_SUM, {1.0, 1.0}, 3.5)}, EXPRINFO_DIV, {1.0, 1.0}, 1.0);
  W pr = m.nary({sq, rt, x[5]}, EXPRINFO_PROD, {}, 2.0);
  std::vector<W> terms = {pr, lg, rc, qt, m.linear_form({{1, 2.0}, {4, -1.0}}), x[3]};
  for (int k = 0; k < 90; ++k)
    terms.push_back(m.nary({m.nary({x[k % 6]}, EXPRINFO_SIN, {(k + 1) / 16.0}, 0.0)}, EXPRINFO_SQUARE, {1.0}, 0.0));
  m.set_objective(m.nary(terms, EXPRINFO_SUM, std::vector<double>(terms.size(), 1.0), 0.5), 1);
}

void expect_whole_walk(model const& m, std::vector<interval> const& box, std::string const& where) {
  reach want_reach = reach::smooth, got_reach = reach::smooth;
  std::vector<interval> const ranges(m.number_of_nodes(), interval(-1e300, 1e300));
  variable_indicator all(static_cast<int>(m.number_of_variables()));
  all.set(0, static_cast<int>(m.number_of_variables()));
  iderf_ret_type const want =
      recursive_short_cut_walk(m.objective(), iderf_eval(box, ranges, m, &all).report_reach(want_reach));
  std::optional<iderf_ret_type> const got = kept_forward_gradient(m, m.objective(), box, got_reach);
  ASSERT_TRUE(got.has_value()) << where;
  EXPECT_EQ(got_reach, want_reach) << where;
  if (want.value.is_empty()) {
    EXPECT_TRUE(got->value.is_empty()) << where;
  } else {
    EXPECT_EQ(got->value.lo, want.value.lo) << where;
    EXPECT_EQ(got->value.hi, want.value.hi) << where;
  }
  ASSERT_EQ(got->gradient.indices(), want.gradient.indices()) << where;
  for (std::size_t k = 0; k < want.gradient.values().size(); ++k) {
    interval const& g = got->gradient.values()[k];
    interval const& w = want.gradient.values()[k];
    std::string const what = where + ", partial " + std::to_string(want.gradient.indices()[k]);
    if (w.is_empty()) {
      EXPECT_TRUE(g.is_empty()) << what;
      continue;
    }
    EXPECT_EQ(g.lo, w.lo) << what;
    EXPECT_EQ(g.hi, w.hi) << what;
  }
}

TEST(kept_forward_gradient, follows_every_change_of_the_box_and_the_graph) {
  model m, other;
  build(m);
  build(other);
  std::mt19937_64 rng(20261217);
  // Ranges from the whole declared one down to points, and ranges that touch
  // or cross zero, where the square root, the logarithm and the reciprocal
  // lose their footing.
  std::vector<interval> const choices = {interval(-2, 3), interval(0.5, 1.5), interval(0, 2), interval(-1, 0.25),
                                         interval(1.25), interval(0.1, 0.2), interval(-0.5, -0.25), interval(2, 3)};
  std::uniform_int_distribution<std::size_t> pick(0, choices.size() - 1);
  std::vector<interval> box(6, interval(1, 2));
  std::vector<interval> first = box;
  std::vector<reach> seen;
  for (int step = 0; step < 300; ++step) {
    int const changes = step % 7 == 0 ? 0 : step % 5 == 0 ? 6 : 1 + step % 3;
    for (int c = 0; c < changes; ++c) box[std::uniform_int_distribution<int>(0, 5)(rng)] = choices[pick(rng)];
    if (step % 50 == 49) box = first;  // back to a box seen long before
    expect_whole_walk(m, box, "step " + std::to_string(step));
    if (step % 20 == 10) expect_whole_walk(other, box, "other model, step " + std::to_string(step));
    if (step == 155) {
      // A new variable and term change the graph and the gradient's length.
      W const y = m.add_variable("y", {-1, 1});
      W const old = m.objective();
      m.set_objective(m.nary({old, m.nary({y, m.var(0)}, EXPRINFO_PROD, {}, 1.0)}, EXPRINFO_SUM, {1.0, 1.0}, 0.0),
                      1);
    }
    if (step == 155) {
      box.push_back(interval(-1, 1));
      first.push_back(interval(-1, 1));
    }
  }
}

// A kind the flat order does not take (here one the forward gradient
// refuses) is left to the caller's walk, which reports it; the reach is left
// as it was.
TEST(kept_forward_gradient, a_kind_without_a_flat_step_is_left_to_the_caller) {
  model m;
  W x = m.add_variable("x", {-1, 2});
  m.set_objective(m.nary({m.nary({x}, EXPRINFO_ABS, {1.0}, 0.0), x}, EXPRINFO_SUM, {1.0, 1.0}, 0.0), 1);
  reach r = reach::edge;
  EXPECT_FALSE(kept_forward_gradient(m, m.objective(), {interval(-1, 2)}, r).has_value());
  EXPECT_EQ(r, reach::edge);
}

}  // namespace
}  // namespace zeph
