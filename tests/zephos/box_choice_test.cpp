// zephos's box choices over leaves whose least objective lower bound and
// largest volume lie in different boxes: "alternate" takes the least lower
// bound first and the largest box every second time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/work_node.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/strategy/comparison_hooks.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"
#include "zephos/box_choice.hpp"

namespace {

using toolkit_test::loaded_problem;

// min x1 + x2^2 over [-1, 3] x [-1, 1].
char const* const slope = R"(
Variables  x1,x2,objvar;
Equations  e1;
e1..  objvar =E= x1 + sqr(x2);
x1.lo = -1; x1.up = 3;
x2.lo = -1; x2.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

// Bisects x1 of the box under work.
void split_x1(loaded_problem& p) {
  std::vector<unsigned> hard{1, 0};
  zeph_hcs::splitter(p.params, p.node, &hard, true);
  zeph_hcs::perform_split(p.params, p.node, p.walker, p.graph, p.db);
}

// The lower end of x1 in the box the choice moved to.
double chosen_x1(loaded_problem& p) {
  EXPECT_TRUE(zeph_hcs::choose_box(p.params, p.node, p.db, p.graph, p.walker));
  return p.var(0).inf();
}

TEST(ZephosBoxChoice, AlternateTakesTheLeastLowerBoundThenTheLargestBox) {
  struct choice_case {
    std::string name;
    std::vector<double> x1_lows;  // of the boxes chosen one after the other
  };
  for (choice_case const& c : {choice_case{"alternate", {-1.0, 1.0, -1.0, 1.0}},
                               choice_case{"bound", {-1.0, -1.0, -1.0}},
                               choice_case{"logvol", {1.0, 1.0}}}) {
    loaded_problem p(slope);
    p.graph->register_hook(zeph::work_node_comp_hook(zeph::objbounds_comp_hook("objbounds", true, true)));
    p.graph->register_hook(zeph::work_node_comp_hook(zeph::logvol_comp_hook("logvol")));
    ASSERT_EQ(p.focus("focus"), 0);
    // Leaves x1 in [-1, 0] (least lower bound, -1), [0, 1] and [1, 3] (largest).
    split_x1(p);
    p.params.box_criteria = {{"logvol", 14}};  // the smaller box [-1, 1] of the two
    ASSERT_TRUE(zeph_hcs::choose_box(p.params, p.node, p.db, p.graph, p.walker));
    ASSERT_EQ(p.var(0).inf(), -1.0);
    split_x1(p);
    ASSERT_EQ(p.graph->leaves().size(), 3u);
    ASSERT_TRUE(apply_box_choice(c.name, p.params));
    std::vector<double> lows;
    for (std::size_t k = 0; k < c.x1_lows.size(); ++k) lows.push_back(chosen_x1(p));
    EXPECT_EQ(lows, c.x1_lows) << c.name;
  }
  zeph_hcs::hcs_parameters unchanged;
  EXPECT_FALSE(apply_box_choice("widest", unchanged));
  EXPECT_EQ(unchanged.box_criteria.front().first, "logvol");
}

}  // namespace
