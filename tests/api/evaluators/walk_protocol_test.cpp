// The order in which the short-cut walk calls an evaluator, checked with an
// evaluator that records every call and can be told what to answer.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/core/model.hpp"

namespace zeph {
namespace {

// The recorder works on this through a pointer, so the log outlives the temporary recorder handed
// to the walk, and the script must outlive the walk. Nodes missing from the maps get the
// recorder's default answers.
struct script {
  std::vector<std::string> calls;
  std::map<unsigned, int> start;        // node -> initialize(node) answer
  std::map<unsigned, int> after_child;  // node -> update(node, r) answer
  std::map<unsigned, bool> cached;      // node -> is_cached answer
  int top_update = 0;
};

class recorder final
    : public cached_forward_evaluator_base<script*, expression_node, int, model::walker> {
public:
  explicit recorder(script& s) : cached_forward_evaluator_base(&s, nullptr) {}

  // Not logged, so the expected call lists do not show this question. Asking about an unlisted
  // node inserts false, which is the default.
  bool is_cached(expression_node const& n) override { return eval_data->cached[n.node_num]; }
  void initialize() override { log("init"); }
  int initialize(expression_node const& n) override {
    log("init " + id(n));
    auto it = eval_data->start.find(n.node_num);
    // The answer is the position of the first child to walk, counted from 1; 0 walks none. The
    // default 1 starts at the first child.
    return it == eval_data->start.end() ? 1 : it->second;
  }
  void calculate(expression_node const& n) override { log("calc " + id(n)); }
  void retrieve_from_cache(expression_node const& n) override { log("cache " + id(n)); }
  void cleanup(expression_node const& n) override { log("clean " + id(n)); }
  int update(expression_node const& n, int const& r) override {
    log("upd " + id(n) + "<" + std::to_string(r));
    auto it = eval_data->after_child.find(n.node_num);
    // 0 goes on to the next child, a positive number passes over that many children, and a
    // negative one ends the walk over the children.
    return it == eval_data->after_child.end() ? 0 : it->second;
  }
  int update(int const& r) override {
    log("top<" + std::to_string(r));
    return eval_data->top_update;
  }
  int calculate_value(bool leaf) override {
    log(leaf ? "leaf" : "value");
    // Two different results let a test tell from the returned number whether the walk ended as a
    // leaf or as a finished node.
    return leaf ? -1 : 7;
  }

private:
  static std::string id(expression_node const& n) { return std::to_string(n.node_num); }
  void log(std::string s) { eval_data->calls.push_back(std::move(s)); }
};

// Five variables x0..x4 under one sum node.
struct five_children : ::testing::Test {
  model m;
  std::vector<model::walker> vars;
  model::walker sum;
  script s;

  five_children() {
    for (int i = 0; i < 5; ++i)
      vars.push_back(m.add_variable("x" + std::to_string(i), interval(0.0, 1.0)));
    sum = m.nary(vars, EXPRINFO_SUM);
  }
  std::string n(model::walker w) const { return std::to_string(w->node_num); }
  // The children whose results reached the sum node, in order.
  std::vector<std::string> visited() const {
    std::vector<std::string> out;
    // The space in the prefix keeps out the plain "init" of a start without a node, and substr(5)
    // cuts the prefix so that the node number remains.
    for (auto const& c : s.calls)
      if (c.rfind("init ", 0) == 0 && c != "init " + n(sum)) out.push_back(c.substr(5));
    return out;
  }
};

// Starting at the model's exit there is no node to initialize, so the walk goes straight to
// calculate_value(true).
TEST_F(five_children, leaf_start_calls_only_calculate_value) {
  EXPECT_EQ(recursive_short_cut_walk(m.exit(), recorder(s)), -1);
  EXPECT_EQ(s.calls, std::vector<std::string>{"leaf"});
}

TEST_F(five_children, skip_counts_of_initialize_and_update) {
  // Start 3 begins at vars[2]. The sum's update then answers 1, which passes over vars[3] and
  // leads to vars[4]. The same answer after vars[4] points past the last child and simply ends the
  // loop.
  s.start[sum->node_num] = 3;        // pass over the first two children
  s.after_child[vars[2]->node_num] = 0;
  s.after_child[sum->node_num] = 1;  // after child 3, pass over child 4
  recursive_short_cut_walk(sum, recorder(s));
  EXPECT_EQ(visited(), (std::vector<std::string>{n(vars[2]), n(vars[4])}));
  EXPECT_EQ(s.calls.back(), "value");
}

// Stopping early skips only the remaining children. The node is still calculated and cleaned up,
// in that order, before its value is asked for.
TEST_F(five_children, negative_update_stops_but_finishes_the_node) {
  s.after_child[sum->node_num] = -1;
  recursive_short_cut_walk(sum, recorder(s));
  EXPECT_EQ(visited(), std::vector<std::string>{n(vars[0])});
  const std::vector<std::string> tail(s.calls.end() - 3, s.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"calc " + n(sum), "clean " + n(sum), "value"}));
}

TEST_F(five_children, zero_start_walks_no_child_and_cached_node_is_still_finished) {
  s.start[sum->node_num] = 0;
  recursive_short_cut_walk(sum, recorder(s));
  EXPECT_EQ(s.calls, (std::vector<std::string>{"init " + n(sum), "calc " + n(sum),
                                                "clean " + n(sum), "value"}));
  // The log is emptied so the second walk can be compared as a whole. For a cached node
  // retrieve_from_cache takes the place of initialize, so the start answer 0 is not consulted;
  // calculate and cleanup still run.
  s.calls.clear();
  s.cached[sum->node_num] = true;
  recursive_short_cut_walk(sum, recorder(s));
  EXPECT_EQ(s.calls, (std::vector<std::string>{"cache " + n(sum), "calc " + n(sum),
                                                "clean " + n(sum), "value"}));
}

TEST_F(five_children, parentless_start_returns_vvalue_after_top_updates) {
  s.top_update = -1;  // stop after the first top-level child
  // The -1 here is the leaf answer of calculate_value, not the -1 that top_update gives to stop
  // the walk. The last call in the log tells the two apart.
  EXPECT_EQ(recursive_short_cut_walk(m.entry(), recorder(s)), -1);
  EXPECT_EQ(s.calls.front(), "init");
  EXPECT_EQ(std::count_if(s.calls.begin(), s.calls.end(),
                          [](auto const& c) { return c.rfind("top<", 0) == 0; }),
            1);
  EXPECT_EQ(s.calls.back(), "leaf");  // vvalue is calculate_value(true)
}

// no_changed_variable is true as long as the two indicators share no variable. A null pointer and
// an indicator of no length both mean that nothing changed. A change at 40 leaves a node over 3
// unaffected; once 3 is marked as well, the answer turns false.
TEST(variable_test, shared_variables_decide) {
  variable_indicator below(64), changed(64), empty;
  below.set(3, 4);
  EXPECT_TRUE(no_changed_variable(below, nullptr));
  EXPECT_TRUE(no_changed_variable(below, &empty));
  EXPECT_TRUE(no_changed_variable(below, &changed));
  changed.set(40, 41);
  EXPECT_TRUE(no_changed_variable(below, &changed));
  changed.set(3, 4);
  EXPECT_FALSE(no_changed_variable(below, &changed));
}

}  // namespace
}  // namespace zeph
