// The boxes quick local solves start from: while no point is certified the
// solves thin out but never stop, a proved point brings the next box back,
// and once a point is certified only boxes with an unbounded side, at
// powers of two, start one.

#include <gtest/gtest.h>

#include <vector>

#include "quistor/local_point_schedule.hpp"

namespace {

// The boxes (counted from 1) that start a solve among the next `boxes`,
// each solve proving `proves`.
std::vector<unsigned> solving_boxes(zeph_im::local_point_schedule& s, unsigned boxes, bool certified, bool unbounded,
                                    bool proves, unsigned first = 1) {
  std::vector<unsigned> out;
  for (unsigned k = first; k < first + boxes; ++k)
    if (s.due(certified, unbounded)) {
      out.push_back(k);
      s.ran(proves);
    }
  return out;
}

TEST(LocalPointSchedule, WithoutAPointTheWaitDoublesUpToACapAndNeverStops) {
  zeph_im::local_point_schedule s;
  std::vector<unsigned> const solves = solving_boxes(s, 5000, false, false, false);
  std::vector<unsigned> const start(solves.begin(), solves.begin() + 10);
  EXPECT_EQ(start, (std::vector<unsigned>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512}));
  for (std::size_t i = 10; i < solves.size(); ++i)
    EXPECT_EQ(solves[i] - solves[i - 1], zeph_im::local_point_schedule::longest_wait) << i;
  EXPECT_GT(solves.back(), 4700u);
}

TEST(LocalPointSchedule, AProvedPointBringsTheNextBoxBack) {
  zeph_im::local_point_schedule s;
  solving_boxes(s, 100, false, false, false);
  // Box 128 is the next due; its solve proves a point (yet a better one
  // may follow while the search has none certified at this call).
  std::vector<unsigned> const after = solving_boxes(s, 40, false, false, true, 101);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), 128u);
  for (std::size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], after[i - 1] + 1);
}

TEST(LocalPointSchedule, WithAPointOnlyUnboundedBoxesAtPowersOfTwo) {
  zeph_im::local_point_schedule bounded;
  EXPECT_TRUE(solving_boxes(bounded, 1000, true, false, false).empty());
  zeph_im::local_point_schedule unbounded;
  EXPECT_EQ(solving_boxes(unbounded, 100, true, true, false), (std::vector<unsigned>{1, 2, 4, 8, 16, 32, 64}));
}

}  // namespace
