// How many variables' bound LPs a step runs: always the fixed number, past
// it only within the share of the time the rest of the search took since
// the last step; the next step goes on from where this one stopped.

#include <gtest/gtest.h>

#include "platform/services/bound_lp_budget.hpp"

namespace {

using zeph_hcs::bound_lp_budget;

TEST(bound_lp_budget, past_the_fixed_number_the_lps_take_their_share_of_the_rest_of_the_pass) {
  bound_lp_budget b(0.5, 4);
  // The first step knows no rest of the pass: the fixed number only.
  EXPECT_EQ(b.start(10.0, 100), 0u);
  EXPECT_TRUE(b.allows(10.0, 3));
  EXPECT_FALSE(b.allows(10.0, 4));
  b.finish(11.0, 4);
  // 2 s outside the step: half of it for the LPs past the fixed number.
  EXPECT_EQ(b.start(13.0, 100), 4u);
  EXPECT_TRUE(b.allows(13.9, 50));
  EXPECT_FALSE(b.allows(14.0, 50));
  EXPECT_TRUE(b.allows(20.0, 3));  // the fixed number runs whatever the time
  b.finish(14.0, 104);
  EXPECT_EQ(b.start(14.0, 100), 4u);  // wrapped around
  EXPECT_FALSE(b.allows(14.0, 4));    // no time outside the step, no share
  b.finish(14.0, 60);
  // A model of another size starts from its first variable.
  EXPECT_EQ(b.start(15.0, 50), 0u);
}

}  // namespace
