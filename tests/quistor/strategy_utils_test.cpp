// The strategy's calls of modules and outside engines on a loaded problem.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "api/exceptions.hpp"
#include "platform/services/basic_split.hpp"
#include "quistor/strategy_utils.hpp"
#include "tests/quistor/loaded_problem.hpp"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
std::string const corner = ZEPH_SOURCE_DIR "/tests/quistor/problems/corner.gms";

TEST(CheckInfeas, AnswersTheWorkNodesInfeasibleFlag) {
  zeph_test::loaded_problem p(corner);
  zeph::search_graph_walker walker;
  EXPECT_FALSE(check_box_infeas(p.params, p.node, p.db, nullptr, walker));
  p.node->infeasible = true;
  EXPECT_TRUE(check_box_infeas(p.params, p.node, p.db, nullptr, walker));
  zeph_im::check_infeas engine(p.node);
  zeph::control_data cd;
  cd.service("evaluate");
  EXPECT_THAT([&] { engine.infer(cd); },
              ::testing::ThrowsMessage<zeph::inference_engine_exception>(
                  ::testing::StrEq("Check Infeasibility decision maker: unknown service!")));
}

TEST(GlobalBestPoint, OnlyALowerValueReplacesTheKnownOne) {
  zeph_test::loaded_problem p(corner);
  EXPECT_TRUE(p.node->global_info("fmin").empty());
  update_global_best_point(p.node, nullptr, p.db, inf);
  EXPECT_EQ(p.node->global_info("fmin").nd(), inf);
  for (auto const& [v, known] : {std::pair{3.0, 3.0}, {3.0, 3.0}, {5.0, 3.0}, {-1.0, -1.0}}) {
    update_global_best_point(p.node, nullptr, p.db, v);
    EXPECT_EQ(p.node->global_info("fmin").nd(), known);
  }
  // No point recorded: the best point engine has no bound to give.
  EXPECT_EQ(get_best_point(p.node), inf);
}

TEST(BasicSplit, APointBoxCannotBeSplit) {
  zeph_test::loaded_problem p(corner);
  strategy_stats stats;
  EXPECT_EQ(do_basic_split(p.node, stats, {}), 1);
  p.var_range(0) = zeph::interval(1.5);
  p.var_range(1) = zeph::interval(0.5);
  EXPECT_EQ(do_basic_split(p.node, stats, {}), 0);
}

// A kept box keeps the variable its gradient chooses for the split: width
// times the larger end of the gradient in absolute value, a negative end
// the larger included; an empty enclosure scores by the width alone, and
// so do scores beyond the range of doubles. The split then cuts that
// variable; once its range is a point it cuts the other.
// A kept choice reads back as it was kept, "no range can be cut" (-1)
// included, until its box is split.
TEST(BasicSplit, KeptChoicesReadBackUntilTheSplit) {
  objgrad_map kept;
  kept.set(5, -1);
  kept.set(7, 3);
  kept.set(7, 2);
  EXPECT_EQ(kept.find(5), -1);
  EXPECT_EQ(kept.find(7), 2);
  EXPECT_FALSE(kept.find(9));
  kept.erase(7);
  EXPECT_FALSE(kept.find(7));
  EXPECT_EQ(kept.find(5), -1);
}

TEST(BasicSplit, TheKeptChoiceSplitsAsTheGradientWould) {
  using zeph::interval;
  struct split_case {
    std::vector<interval> gradient;  // x1, x2 (each 2 wide), objvar
    unsigned split;
  };
  for (split_case const& c : {split_case{{interval(-5, 1), interval(0, 2), interval(0)}, 0},
                              split_case{{interval(0, 1), interval(-3, -2), interval(0)}, 1},
                              split_case{{interval(-1, 4), interval(-inf, 0), interval(0)}, 0},
                              split_case{{interval::empty(), interval(0.5), interval(0)}, 0},
                              split_case{{interval(1e200), interval(-3e200, 0), interval(0)}, 1},
                              split_case{{interval(1e308), interval(1e300), interval(0)}, 1},
                              split_case{{interval(0, 3e-200), interval(1e-200), interval(0)}, 0}}) {
    for (bool const fixed : {false, true}) {
      zeph_test::loaded_problem p(corner);
      zeph::search_graph_walker walker = p.graph->find(p.node->node_id);
      objgrad_map kept;
      kept.set(p.node->node_id, zeph_im::smear_choice(p.model(), p.node->ranges, c.gradient));
      unsigned const split = fixed ? 1 - c.split : c.split;
      if (fixed) p.var_range(c.split) = interval(p.var_range(c.split).inf());
      strategy_stats stats;
      ASSERT_EQ(do_basic_split(p.node, stats, kept), 1);
      zeph_hcs::perform_split(p.params, p.node, walker, p.graph, p.db);
      std::vector<unsigned> children;
      get_children_vector(walker, children);
      ASSERT_EQ(children.size(), 2u);
      move_focus(p.node, walker, p.graph, p.db, children[0]);
      EXPECT_EQ(p.var_range(split).width(), 1.0) << c.gradient[0] << " " << c.gradient[1] << " " << fixed;
    }
  }
}

TEST(FocusMoves, MoveKillAndDeleteWorkOnTheSearchGraph) {
  zeph_test::loaded_problem p(corner);
  zeph::search_graph_walker walker = p.graph->find(p.node->node_id);
  unsigned const root = p.node->node_id;
  strategy_stats stats;
  ASSERT_EQ(do_basic_split(p.node, stats, {}), 1);
  zeph_hcs::perform_split(p.params, p.node, walker, p.graph, p.db);
  std::vector<unsigned> children;
  get_children_vector(walker, children);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_FALSE(p.graph->holds(root)) << "the split released its node";
  move_focus(p.node, walker, p.graph, p.db, children[0]);
  EXPECT_EQ(p.node->node_id, children[0]);
  EXPECT_EQ(walker->node_id, children[0]);
  // Leaving the first child with kill removes it and keeps the other.
  move_focus2(p.node, walker, &p.graph, p.db, children[1], true);
  EXPECT_EQ(p.node->node_id, children[1]);
  EXPECT_FALSE(p.graph->holds(children[0]));
  delete_box(p.node, p.db, nullptr, walker);
  EXPECT_TRUE(p.graph->holds(children[1]));
  delete_box(p.node, p.db, &p.graph, walker);
  EXPECT_FALSE(p.graph->holds(children[1]));
  EXPECT_TRUE(p.graph->empty());
}

}  // namespace
