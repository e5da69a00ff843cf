// The strategy's calls of modules and outside engines on a loaded problem.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "api/exceptions.hpp"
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
  move_focus(p.node, walker, p.graph, p.db, children[0]);
  EXPECT_EQ(p.node->node_id, children[0]);
  EXPECT_EQ(walker->node_id, children[0]);
  // Leaving the first child with kill removes it; its parent keeps the other.
  move_focus2(p.node, walker, &p.graph, p.db, children[1], true);
  EXPECT_EQ(p.node->node_id, children[1]);
  EXPECT_FALSE(p.graph->holds(children[0]));
  EXPECT_TRUE(p.graph->holds(root));
  delete_box(p.node, p.db, nullptr, walker);
  EXPECT_TRUE(p.graph->holds(children[1]));
  // The last child goes, and with it the parent it leaves childless.
  delete_box(p.node, p.db, &p.graph, walker);
  EXPECT_FALSE(p.graph->holds(children[1]));
  EXPECT_FALSE(p.graph->holds(root));
}

}  // namespace
