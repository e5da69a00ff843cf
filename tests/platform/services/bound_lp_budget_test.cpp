// How many variables' bound LPs a step runs: always the fixed number, past
// it only within the share of the time the rest of the search took since
// the last step; the next step goes on from where this one stopped. The
// clock is read only where it decides something.

#include <gtest/gtest.h>

#include "platform/services/bound_lp_budget.hpp"

namespace {

using zeph_hcs::bound_lp_budget;

// A clock the test sets, counting its reads.
double now_s = 0.0;
unsigned reads = 0;
double test_clock() {
  ++reads;
  return now_s;
}
bound_lp_budget::clock at(double seconds) {
  now_s = seconds;
  return test_clock;
}

TEST(bound_lp_budget, past_the_fixed_number_the_lps_take_their_share_of_the_rest_of_the_pass) {
  bound_lp_budget b(0.5, 4);
  // The first step knows no rest of the pass: the fixed number only.
  EXPECT_EQ(b.start(at(10.0), 100), 0u);
  EXPECT_TRUE(b.allows(at(10.0), 3));
  EXPECT_FALSE(b.allows(at(10.0), 4));
  b.finish(at(11.0), 4);
  // 2 s outside the step: half of it for the LPs past the fixed number.
  EXPECT_EQ(b.start(at(13.0), 100), 4u);
  EXPECT_TRUE(b.allows(at(13.9), 50));
  EXPECT_FALSE(b.allows(at(14.0), 50));
  EXPECT_TRUE(b.allows(at(20.0), 3));  // the fixed number runs whatever the time
  b.finish(at(14.0), 104);
  EXPECT_EQ(b.start(at(14.0), 100), 4u);  // wrapped around
  EXPECT_FALSE(b.allows(at(14.0), 4));    // no time outside the step, no share
  b.finish(at(14.0), 60);
  // A model of another size starts from its first variable.
  EXPECT_EQ(b.start(at(15.0), 50), 0u);
}

TEST(bound_lp_budget, reads_the_clock_only_where_time_decides) {
  bound_lp_budget b(0.5, 4);
  reads = 0;
  // A model within the fixed number: every LP runs, no read at all.
  EXPECT_EQ(b.start(at(1.0), 4), 0u);
  for (std::size_t done = 0; done < 4; ++done) EXPECT_TRUE(b.allows(at(100.0), done));
  b.finish(at(2.0), 4);
  EXPECT_EQ(b.start(at(3.0), 4), 0u);
  EXPECT_EQ(reads, 0u);
  // A larger one reads it at the ends of the step and past the fixed number.
  EXPECT_EQ(b.start(at(5.0), 10), 0u);
  EXPECT_TRUE(b.allows(at(5.0), 3));
  EXPECT_EQ(reads, 1u);
  EXPECT_FALSE(b.allows(at(5.0), 4));
  EXPECT_EQ(reads, 2u);
  // Its first step had no share (the smaller model's steps are no rest of
  // its pass); the next has half of the time since that one ended.
  b.finish(at(6.0), 4);
  EXPECT_EQ(b.start(at(8.0), 10), 4u);
  EXPECT_TRUE(b.allows(at(8.5), 4));
}

}  // namespace
