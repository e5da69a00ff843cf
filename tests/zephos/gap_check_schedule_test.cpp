// The gap check reads every box left: it is asked on every pass while few
// boxes are left, and with many left fewer than twice per_pass box reads a
// pass are spent on it, however many boxes there are.

#include <gtest/gtest.h>

#include <cstddef>

#include "zephos/gap_check_schedule.hpp"

namespace {

// Boxes read by the checks over passes passes with boxes(pass) boxes left,
// and the passes asked.
struct checks {
  std::size_t reads = 0;
  unsigned asked = 0;
};

template <class Boxes>
checks over(unsigned passes, Boxes boxes) {
  gap_check_schedule schedule;
  checks c;
  for (unsigned pass = 0; pass < passes; ++pass)
    if (schedule.due(pass)) {
      ++c.asked;
      c.reads += boxes(pass);
      schedule.not_within(pass, boxes(pass));
    }
  return c;
}

TEST(gap_check_schedule, reads_a_bounded_number_of_boxes_a_pass_and_asks_every_pass_when_few_are_left) {
  EXPECT_EQ(over(100, [](unsigned) { return std::size_t{10}; }).asked, 100u);
  for (std::size_t const boxes : {std::size_t{1000}, std::size_t{100000}}) {
    checks const c = over(20000, [&](unsigned) { return boxes; });
    EXPECT_LE(c.reads, 20000 * 2 * gap_check_schedule::per_pass + boxes) << boxes;
    EXPECT_GE(c.asked, 20000 / (boxes / gap_check_schedule::per_pass)) << boxes;
  }
  // A search whose boxes grow by one a pass still reads a bounded number a pass.
  checks const growing = over(50000, [](unsigned pass) { return std::size_t{pass}; });
  EXPECT_LE(growing.reads, 50000 * 2 * gap_check_schedule::per_pass);
}

}  // namespace
