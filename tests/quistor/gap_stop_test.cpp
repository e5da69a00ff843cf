// The search's stop on the requested gap, as a user meets it: the gap
// options, the line the report prints, and that the enclosure then holds
// the optimum and is as narrow as asked; both gaps 0 explore every box.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/quistor/quistor_report.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string const problems = ZEPH_SOURCE_DIR "/tests/quistor/problems/";
std::string const ended = "Search: ended, enclosure within the requested gap; ";

struct gap_case {
  char const* options;
  double relative, absolute;  // the gaps in force
  bool ends_early;
};

// The printed bounds are rounded outward to ten digits.
bool within(zeph_test::certified_bounds const& b, double relative, double absolute) {
  double const slack = 1e-9 * std::max(1.0, std::fabs(b.hi));
  return b.hi - b.lo <= std::max(absolute, relative * std::fabs(b.hi)) + slack;
}

// min x1^2 + x2^2 with x1 + x2 = 2: minimum 2; the exhaustive search leaves
// hundreds of boxes near the line that the default gap spares. Every run
// must end by itself; the limit only guards against a hang.
TEST(QuistorGapStop, EndsWithinEitherGapAndExploresAllWithBothZero) {
  std::vector<gap_case> const cases{
      {"", 1e-3, 1e-7, true},
      {"-rel_gap 0 -abs_gap 0.01", 0.0, 0.01, true},
      {"-abs_gap 0 -rel_gap 0.01", 0.01, 0.0, true},
      {"-rel_gap 0 -abs_gap 0", 0.0, 0.0, false},
  };
  for (gap_case const& c : cases) {
    zeph_test::process_result const r = zeph_test::run_quistor(c.options, 600, problems + "line_distance.gms");
    ASSERT_EQ(r.status, 0) << c.options << r.err;
    zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
    ASSERT_TRUE(b.found && !b.no_point) << c.options << r.out;
    EXPECT_TRUE(zeph_test::at_most(b.lo, 2.0) && zeph_test::at_most(2.0, b.hi)) << c.options << r.out;
    if (c.ends_early) {
      EXPECT_THAT(r.out, HasSubstr(ended)) << c.options;
      EXPECT_THAT(r.out, HasSubstr("Unexplored boxes: ")) << c.options;
      EXPECT_TRUE(within(b, c.relative, c.absolute)) << c.options << r.out;
      EXPECT_THAT(r.err, HasSubstr(" 1 elapsed time")) << c.options;
    } else {
      EXPECT_THAT(r.out, HasSubstr("Search: complete.")) << c.options;
    }
  }
}

// A model without objective: every feasible point is optimal, and its
// search encloses the whole solution set, which no gap shortens. The
// search must end by itself: its limit only guards against a hang (the
// sanitizer tree needs some 15 s alone, and over a minute beside other
// tests, for the thousand boxes the release tree runs in a fifth of a
// second).
TEST(QuistorGapStop, NeverEndsTheSearchOfAModelWithoutObjective) {
  zeph_test::process_result const r = zeph_test::run_quistor("", 600, problems + "small_disk.gms");
  EXPECT_THAT(r.out, HasSubstr("Search: complete."));
  EXPECT_THAT(r.out, Not(HasSubstr(ended)));
}

TEST(QuistorGapStop, RefusesAGapThatIsNoNumberAtLeastZero) {
  for (char const* options : {"-rel_gap -1", "-abs_gap x", "-rel_gap 1e-3x", "-abs_gap nan"}) {
    zeph_test::process_result const r = zeph_test::run_quistor(options, 60, problems + "corner.gms");
    EXPECT_EQ(r.status, 1) << options;
    EXPECT_THAT(r.err, HasSubstr("needs a number >= 0")) << options;
    EXPECT_THAT(r.out, HasSubstr("** Usage: zeph_quistor")) << options;
  }
}

}  // namespace
