// The toolkit's hardvars and splitter with the interval-inference splitter
// registered as zephos registers it: the engine's choice replaces the width
// rule, and the multisplit option cuts the box into 2^k children that cover
// it.

#include <gtest/gtest.h>

#include "platform/services/hcs_plugins.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"
#include "zephos/engine_registration.hpp"

namespace {

using namespace toolkit_test;

// e1 cannot hold on the box (x1 + x2 is at most 4); x3, the widest finite
// range, occurs only in e2, which holds everywhere.
char const* const sticking_out = R"(
Variables  x1,x2,x3,objvar;
Equations  e0,e1,e2;
e0..  - (sqr(x1) + sqr(x2)) + objvar =E= 0;
e1..  x1 + x2 =E= 5;
e2..  x3 =L= 100;
x1.lo = -1; x1.up = 3;
x2.lo = -1; x2.up = 1;
x3.lo = -10; x3.up = 10;
objvar.lo = -100; objvar.up = 100;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

struct with_engine : ::testing::Test {
  with_engine() { register_zephos_engines(); }
  ~with_engine() override { zeph_hcs::register_engine(zeph_hcs::hard_variables_engine, nullptr); }
};

TEST_F(with_engine, hardvars_flags_the_engines_choice_and_falls_back_to_widths_without_it) {
  loaded_problem p(sticking_out);
  std::vector<unsigned> hard;
  zeph_hcs::hardvars(p.params, p.node, 2, hard);
  ASSERT_EQ(hard.size(), 4u);
  EXPECT_EQ(hard[0], 1u);
  EXPECT_EQ(hard[1], 1u);
  EXPECT_EQ(hard[2], 0u);  // x3 is in no constraint that sticks out

  zeph_hcs::register_engine(zeph_hcs::hard_variables_engine, nullptr);
  zeph_hcs::hardvars(p.params, p.node, 2, hard);
  EXPECT_EQ(hard, (std::vector<unsigned>{0, 0, 0, 1}));  // widths 4, 2, 20, 200
}

TEST_F(with_engine, multisplit_option_cuts_into_children_that_cover_the_box) {
  loaded_problem p(sticking_out);
  p.params.multisplit_variables = 2;
  ASSERT_EQ(p.focus("focus"), 0);
  std::vector<interval> const box = p.node->ranges;
  std::vector<unsigned> hard;
  zeph_hcs::hardvars(p.params, p.node, 2, hard);
  zeph_hcs::splitter(p.params, p.node, &hard, true);
  zeph_hcs::perform_split(p.params, p.node, p.walker, p.graph, p.db);
  ASSERT_EQ(p.graph->leaves().size(), 4u);
  // Per variable: every child's range lies in the box, and the children's
  // ranges meet the box's ends and one cut point.
  for (unsigned j = 0; j < 4; ++j) {
    unsigned const k = p.model().var(j)->node_num;
    std::vector<double> ends;
    for (auto const& leaf : p.graph->leaves()) {
      interval const& r = leaf->ranges[k];
      EXPECT_TRUE(box[k].inf() <= r.inf() && r.sup() <= box[k].sup()) << j;
      ends.push_back(r.inf());
      ends.push_back(r.sup());
    }
    EXPECT_EQ(*std::min_element(ends.begin(), ends.end()), box[k].inf()) << j;
    EXPECT_EQ(*std::max_element(ends.begin(), ends.end()), box[k].sup()) << j;
  }
  unsigned cut = 0;
  for (unsigned j = 0; j < 4; ++j)
    cut += p.graph->leaves().front()->ranges[p.model().var(j)->node_num].width() <
           box[p.model().var(j)->node_num].width();
  EXPECT_EQ(cut, 2u);
}

}  // namespace
