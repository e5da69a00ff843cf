// The splitter's services on small problems: how constraints are marked,
// the fallback to the objective, the cap on the chosen variables, the
// normalisation of infinite excesses, and the multisplit answer.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "api/delta_bound.hpp"
#include "api/delta_split.hpp"
#include "api/exceptions.hpp"
#include "engines/brindle/interval_inference.hpp"

namespace zeph {
namespace {

using zeph_im::interval_inference;
constexpr double inf = std::numeric_limits<double>::infinity();

// Variables x0.. (nodes 2..) with the given ranges; constraints added by the
// test, then bound() takes the model's bounds as the box.
struct problem {
  model m;
  ptr<model> handle{m};
  work_node node;
  ptr<work_node> node_handle{node};
  std::vector<model::walker> x;

  explicit problem(std::vector<interval> const& ranges) {
    for (std::size_t i = 0; i < ranges.size(); ++i) x.push_back(m.add_variable("x" + std::to_string(i), ranges[i]));
  }
  model::walker sum(std::vector<model::walker> const& terms) { return m.nary(terms, EXPRINFO_SUM); }
  void bound() { node.bind_model(handle); }

  ie_return_type ask(interval_inference& engine, char const* service, basic_alltype const& cap = {}) {
    control_data request;
    request.service(service);
    if (!cap.empty()) request.set("max splits", cap);
    return engine.infer(request);
  }
  std::vector<unsigned> hard(basic_alltype const& cap = {}) {
    interval_inference engine(node_handle);
    return ask(engine, "hard variables", cap).information.sfind("hard variables").u();
  }
};

TEST(annotate_node, marks_by_the_side_that_sticks_out_further) {
  problem p({interval(0, 1)});
  model::walker const c = p.sum({p.x[0]});
  p.m.add_constraint(c, interval(0, 1));
  p.bound();
  interval_inference engine(p.node_handle);
  struct row {
    interval enclosure;
    bool marked;
    unsigned lower, upper;
    double excess;
  };
  row const rows[] = {
      {interval(0, 1), false, 0, 0, 0},       {interval(0.25, 0.5), false, 0, 0, 0},
      {interval(0, 3), true, 0, 2, 2},        {interval(-0.5, 1.25), true, 2, 0, 0.5},
      {interval(-2, 3), true, 1, 1, 2},       {interval(-inf, inf), true, 1, 1, inf},
      {interval(-inf, 1), true, 2, 0, inf},  {interval(0.5, inf), true, 0, 2, inf},
  };
  for (row const& r : rows) {
    std::vector<unsigned> lower(p.m.number_of_nodes(), 0), upper(p.m.number_of_nodes(), 0);
    double excess = -1;
    EXPECT_EQ(engine.annotate_node(c, lower, upper, r.enclosure, excess), r.marked) << r.enclosure.lo;
    EXPECT_EQ(lower[c->node_num], r.lower) << r.enclosure.lo << " " << r.enclosure.hi;
    EXPECT_EQ(upper[c->node_num], r.upper) << r.enclosure.lo << " " << r.enclosure.hi;
    if (r.marked) {
      EXPECT_EQ(excess, r.excess) << r.enclosure.lo << " " << r.enclosure.hi;
    }
  }
}

// x0 + x1 in [0, 0] sticks out; x2 occurs only in a constraint that holds.
TEST(interval_inference, keeps_the_variables_of_the_marked_constraints) {
  problem p(std::vector<interval>(3, interval(-1, 1)));
  p.m.add_constraint(p.sum({p.x[0], p.x[1]}), interval(0, 0));
  p.m.add_constraint(p.sum({p.x[2]}), interval(-5, 5));
  p.bound();
  EXPECT_EQ(p.hard(), (std::vector<unsigned>{0, 1}));
}

TEST(interval_inference, falls_back_to_the_objective_marks_read_at_the_variable_index) {
  // Nothing sticks out: every score is the marks at positions 0 to 3, all
  // equal, so every variable is kept in index order.
  problem p(std::vector<interval>(4, interval(-1, 1)));
  p.m.add_constraint(p.sum({p.x[0], p.x[1]}), interval(-5, 5));
  p.m.set_objective(p.x[0], 1);
  p.bound();
  EXPECT_EQ(p.hard(), (std::vector<unsigned>{0, 1, 2, 3}));

  // The objective x0 (node 2) sticks out below its bounds: the mark lands on
  // node 2, which the score reads as variable 2's.
  p.m.node(p.x[0]->node_num).bounds = interval(0, 1);
  EXPECT_EQ(p.hard(), (std::vector<unsigned>{2}));
}

TEST(interval_inference, max_splits_caps_the_choice) {
  problem p(std::vector<interval>(12, interval(-1, 1)));
  p.m.add_constraint(p.sum(p.x), interval(0, 0));
  p.bound();
  EXPECT_EQ(p.hard().size(), 10u);                    // the default
  EXPECT_EQ(p.hard(basic_alltype(3)).size(), 3u);      // an int entry
  EXPECT_EQ(p.hard(basic_alltype(12u)).size(), 12u);
  interval_inference engine(p.node_handle);
  ie_return_type const all = p.ask(engine, "hard variables", basic_alltype(40u));
  EXPECT_EQ(engine.max_splits, 12u);
  EXPECT_EQ(all.information.sfind("hard variables").u().size(), 12u);

  ie_return_type const none = p.ask(engine, "split", basic_alltype(0u));
  EXPECT_EQ(none.code, -2);
  EXPECT_EQ(none.state, "no valid split coordinate");
  ASSERT_EQ(none.deltas.size(), 1u);
  auto const* s = dynamic_cast<split_delta const*>(none.deltas.front().get());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->branches.size(), 1u);
  auto const* change = dynamic_cast<bound_delta const*>(s->branches.front()[0].get());
  ASSERT_NE(change, nullptr);
  EXPECT_TRUE(change->indices.empty());

  EXPECT_THROW(p.hard(basic_alltype(-1)), api_exception);
  EXPECT_THROW(p.hard(basic_alltype(1.5)), api_exception);
  // A multisplit over more nodes than can be stored is refused.
  try {
    p.ask(engine, "split", basic_alltype(12u));
    problem q(std::vector<interval>(17, interval(-1, 1)));
    q.m.add_constraint(q.sum(q.x), interval(0, 0));
    q.bound();
    interval_inference wide(q.node_handle);
    q.ask(wide, "split", basic_alltype(17u));
    ADD_FAILURE() << "no exception";
  } catch (api_exception const& e) {
    EXPECT_EQ(e.type(), 4);
  }
}

// An infinite excess counts 1 and every finite one 0; dividing by the
// infinite excess would make the first NaN and rank x0, x1 last.
TEST(interval_inference, infinite_excess_counts_one_and_finite_ones_zero) {
  problem p({interval(0, inf), interval(0, inf), interval(0, 1), interval(0, 1)});
  p.m.add_constraint(p.sum({p.x[2], p.x[3]}), interval(0, 1));  // excess 1
  p.m.add_constraint(p.sum({p.x[0], p.x[1]}), interval(0, 1));  // excess +inf
  p.bound();
  EXPECT_EQ(p.hard(), (std::vector<unsigned>{0, 1}));
}

TEST(interval_inference, split_bisects_the_chosen_variables_by_node_number) {
  problem p({interval(0, 4), interval(-2, 2), interval(10, 11)});
  p.m.add_constraint(p.sum(p.x), interval(0, 0));
  p.bound();
  EXPECT_EQ(p.hard(), (std::vector<unsigned>{0, 1, 2}));

  interval_inference engine(p.node_handle);
  ie_return_type const answer = p.ask(engine, "split");
  EXPECT_EQ(answer.code, 0);
  EXPECT_EQ(answer.state, "SUCCESS");
  EXPECT_TRUE(answer.information.sfind("hard variables").empty());
  ASSERT_EQ(answer.deltas.size(), 1u);
  EXPECT_EQ(answer.weights.front(), 1.0);
  EXPECT_EQ(answer.certificates.front()->get_contents(), "not certified");
  auto const* s = dynamic_cast<split_delta const*>(answer.deltas.front().get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->action(), "split");
  ASSERT_EQ(s->branches.size(), 8u);
  interval const halves[3][2] = {{interval(0, 2), interval(2, 4)},
                                 {interval(-2, 0), interval(0, 2)},
                                 {interval(10, 10.5), interval(10.5, 11)}};
  unsigned choice = 0;
  for (auto const& branch : s->branches) {
    auto const* change = dynamic_cast<bound_delta const*>(branch[0].get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->indices, (std::vector<unsigned>{p.x[0]->node_num, p.x[1]->node_num, p.x[2]->node_num}));
    for (unsigned i = 0; i < 3; ++i) {
      interval const& want = halves[i][(choice >> i) & 1u];
      EXPECT_EQ(change->new_ranges[i].lo, want.lo);
      EXPECT_EQ(change->new_ranges[i].hi, want.hi);
    }
    ++choice;
  }
}

TEST(interval_inference, refusals) {
  problem p({});
  p.bound();
  interval_inference engine(p.node_handle);
  ie_return_type const empty = p.ask(engine, "split");
  EXPECT_EQ(empty.code, -2);
  ASSERT_EQ(empty.deltas.size(), 1u);
  EXPECT_EQ(p.ask(engine, "hard variables").code, -2);
  try {
    p.ask(engine, "Split");
    ADD_FAILURE() << "no exception";
  } catch (api_exception const& e) {
    EXPECT_EQ(e.type(), 7);
    EXPECT_STREQ(e.what(), "Interval Inference Splitter: unknown service!");
  }
  work_node bare;
  ptr<work_node> bare_handle{bare};
  interval_inference unbound(bare_handle);
  ie_return_type const no_model = p.ask(unbound, "split");
  EXPECT_EQ(no_model.code, -1);
  EXPECT_EQ(no_model.state, "no model defined!");
  EXPECT_TRUE(no_model.deltas.empty());
}

// A constraint whose enclosure is empty scores NaN for its variables; among
// more than 16 variables the ranking must neither crash nor drop them.
TEST(interval_inference, empty_enclosure_scores_are_kept) {
  std::vector<interval> ranges(20, interval(1, 2));
  ranges[7] = interval(-2, -1);
  problem p(ranges);
  p.m.add_constraint(p.sum(p.x), interval(0, 0));
  p.m.add_constraint(p.m.nary({p.x[7]}, EXPRINFO_SQRT), interval(0, 1));
  p.bound();
  std::vector<unsigned> const hard = p.hard(basic_alltype(20u));
  EXPECT_EQ(hard.size(), 20u);
}

}  // namespace
}  // namespace zeph
