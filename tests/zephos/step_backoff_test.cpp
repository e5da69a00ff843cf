// A step that pays nothing runs ever more rarely, at least every
// step_backoff::max_skip + 1 passes, and one run that pays brings it back
// on every pass.

#include <gtest/gtest.h>

#include <vector>

#include "zephos/step_backoff.hpp"

namespace {

// The passes (from 1) on which the step runs; pays(pass) is its outcome.
template <class Pays>
std::vector<unsigned> runs(unsigned passes, Pays pays) {
  step_backoff backoff;
  std::vector<unsigned> ran;
  for (unsigned pass = 1; pass <= passes; ++pass)
    if (backoff.due()) {
      ran.push_back(pass);
      backoff.ran(pays(pass));
    }
  return ran;
}

TEST(step_backoff, a_step_that_never_pays_backs_off_to_its_longest_skip) {
  EXPECT_EQ(runs(140, [](unsigned) { return false; }),
            (std::vector<unsigned>{1, 3, 6, 11, 20, 37, 70, 103, 136}));
}

TEST(step_backoff, a_step_that_pays_runs_on_every_pass_again) {
  EXPECT_EQ(runs(6, [](unsigned) { return true; }), (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));
  // Pays on pass 20 only: back to every pass until it fails again.
  EXPECT_EQ(runs(30, [](unsigned pass) { return pass == 20; }),
            (std::vector<unsigned>{1, 3, 6, 11, 20, 21, 23, 26}));
}

}  // namespace
