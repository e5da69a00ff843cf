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

}  // namespace
