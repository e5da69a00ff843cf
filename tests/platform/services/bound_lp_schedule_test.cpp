// Which variables' bound LPs a box runs: a variable whose LP moves nothing
// pauses for 1, 2, 4, then 8 rounds; one whose LP moves its bounds runs
// every round; the marks reach a split box's children.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/services/bound_lp_schedule.hpp"

namespace {

using zeph_hcs::bound_lp_schedule;

// The rounds variable 0 runs its LP in, out of rounds, on one box; moved
// says whether an LP that runs moves the bounds.
std::string runs(bound_lp_schedule& s, unsigned box, unsigned rounds, bool moved) {
  std::string out;
  for (unsigned r = 0; r < rounds; ++r) {
    s.start(box, 2);
    bool const due = s.due(0);
    out += due ? 'x' : '.';
    if (due) s.solved(0, moved);
    s.keep(box);
  }
  return out;
}

TEST(bound_lp_schedule, pauses_double_up_to_eight_rounds_and_a_move_resets_them) {
  bound_lp_schedule s;
  EXPECT_EQ(runs(s, 1, 24, false), "x.x..x....x........x....");
  EXPECT_EQ(runs(s, 1, 3, true), "...");  // 4 of the 8 were left
  EXPECT_EQ(runs(s, 1, 3, true), ".xx");
  EXPECT_EQ(runs(s, 1, 3, false), "x.x");  // after a move the pauses start over
}

TEST(bound_lp_schedule, children_take_their_parents_marks_and_a_new_box_starts_fresh) {
  bound_lp_schedule s;
  s.start(1, 2);
  ASSERT_TRUE(s.due(0) && s.due(1));
  s.solved(0, false);
  s.solved(1, true);
  s.keep(1);
  s.hand_down(1, {2, 3});
  for (unsigned child : {2u, 3u}) {
    s.start(child, 2);
    EXPECT_FALSE(s.due(0)) << child;
    EXPECT_TRUE(s.due(1)) << child;
  }
  s.start(7, 2);  // never kept: every LP runs
  EXPECT_TRUE(s.due(0) && s.due(1));
}

TEST(bound_lp_schedule, an_lp_moves_a_range_when_it_bounds_it_or_cuts_a_thousandth) {
  double const inf = std::numeric_limits<double>::infinity();
  struct {
    double lo0, hi0, lo1, hi1;
    bool moved;
  } const cases[] = {
      {0, 1, 0, 1, false},         {0, 1, 0.0005, 1, false}, {0, 1, 0.002, 1, true}, {0, 1, 0, 0.5, true},
      {-inf, 1, -5, 1, true},      {0, inf, 0, 7, true},     {-inf, inf, -inf, 3, true},
      {-inf, inf, -inf, inf, false}, {2, 2, 2, 2, false},
  };
  for (auto const& c : cases)
    EXPECT_EQ(zeph_hcs::lp_moved(c.lo0, c.hi0, c.lo1, c.hi1), c.moved)
        << "[" << c.lo0 << ", " << c.hi0 << "] -> [" << c.lo1 << ", " << c.hi1 << "]";
}

}  // namespace
