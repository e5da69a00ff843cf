// The best-first queue and its cutoff.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "quistor/leaves_cache.hpp"

namespace {

// Each test fills a cache with ids and bounds and compares the pairs read back through contents,
// so one comparison checks both the order and which boxes survived. The last test asks an empty
// cache for a box instead.
constexpr double inf = std::numeric_limits<double>::infinity();
using leaf = std::pair<unsigned, double>;

std::vector<leaf> contents(zeph::leaves_cache const& c) { return {c.leaves().begin(), c.leaves().end()}; }

TEST(LeavesCache, OrdersByBoundThenIdAndKeepsOneOfEachPair) {
  zeph::leaves_cache c;
  c.insert(5, 1.0);
  c.insert(3, 1.0);
  c.insert(7, 2.0);
  c.insert(7, 2.0);
  c.insert(9, inf);
  c.insert(1, -inf);
  EXPECT_EQ(contents(c), (std::vector<leaf>{{1, -inf}, {3, 1.0}, {5, 1.0}, {7, 2.0}, {9, inf}}));
}

TEST(LeavesCache, CutoffDropsOnlyBoundsAboveItAndNeverRises) {
  zeph::leaves_cache c;
  for (auto const& [id, b] : std::vector<leaf>{{1, 1.0}, {2, 2.0}, {3, 2.0}, {4, 3.0}}) c.insert(id, b);
  // A bound equal to the cutoff stays: ids 2 and 3 at 2.0 are kept, id 4 at 3.0 goes.
  c.cutoff(2.0);
  EXPECT_EQ(contents(c), (std::vector<leaf>{{1, 1.0}, {2, 2.0}, {3, 2.0}}));
  c.cutoff(0.5);
  EXPECT_TRUE(c.leaves().empty());
  EXPECT_EQ(c.cutoff(), 0.5);
  // Raising is ignored, so 0.5 stays in force: the later insert of 4.5 is refused although it is
  // below 5.0.
  c.cutoff(5.0);
  EXPECT_EQ(c.cutoff(), 0.5);
  c.insert(8, 4.5);
  c.insert(9, 0.5);
  EXPECT_EQ(contents(c), (std::vector<leaf>{{9, 0.5}}));
}

// A NaN bound proves nothing about the box: it must be kept, ahead of all,
// and must not upset the ordering of the others.
TEST(LeavesCache, ANanBoundKeepsTheBoxFirstInLine) {
  zeph::leaves_cache c(1.0);
  c.insert(4, 0.5);
  c.insert(2, std::nan(""));
  c.insert(6, 0.25);
  c.cutoff(0.0);
  // The NaN is stored as -inf, which no cutoff exceeds downwards; 0.5 and 0.25 lie above 0.0 and
  // go.
  EXPECT_EQ(contents(c), (std::vector<leaf>{{2, -inf}}));
}

TEST(LeavesCache, AnEmptyCacheChoosesNothing) {
  zeph::leaves_cache c;
  zeph_hcs::hcs_parameters params;
  // Turns on the message compared below.
  params.toolkit_steps[zeph_hcs::hcs_parameters::verbose_box_choice] = true;
  ptr<zeph::work_node> node;
  ptr<kelp::database> db;
  ptr<zeph::search_graph> graph;
  zeph::search_graph_walker walker;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(c.choose_box(params, node, db, graph, walker), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "STRAT: Choosing new box...\n");
}

}  // namespace
