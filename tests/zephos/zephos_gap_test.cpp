// The search's stop on the requested gap in zephos: the gap options, the
// solution report's line and the report file's fields; both gaps 0 explore
// every box.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/quistor/quistor_report.hpp"
#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

using ::testing::HasSubstr;

// Each case runs the real binary and compares the bounds it prints with the known minimum, then
// checks the wording and report field that tell an early end from a full search.
std::string const zephos = ZEPH_BINARY_DIR "/zephos/zephos";
std::string const problem = ZEPH_SOURCE_DIR "/tests/quistor/problems/line_distance.gms";

using ZephosGapStop = zeph_test::scratch_folder;

struct gap_case {
  std::vector<std::string> options;
  // The first case passes no gap options, so its values repeat the program's defaults and must
  // follow them.
  double relative, absolute;  // the gaps in force
  bool ends_early;
};

// min x1^2 + x2^2 with x1 + x2 = 2: minimum 2.
TEST_F(ZephosGapStop, EndsWithinEitherGapAndExploresAllWithBothZero) {
  std::vector<gap_case> const cases{
      {{}, 1e-3, 1e-7, true},
      {{"-relgap", "0", "-absgap", "0.01"}, 0.0, 0.01, true},
      {{"-relgap", "0", "-absgap", "0"}, 0.0, 0.0, false},
  };
  for (gap_case const& c : cases) {
    std::vector<std::string> args{"-t", "60"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(problem);
    zeph_test::process_result const r = zeph_test::run_process(zephos, args);
    // The label takes the two values from positions 1 and 3, so a case needs either no options or
    // exactly two option and value pairs.
    std::string const what = c.options.empty() ? "defaults" : c.options[1] + " " + c.options[3];
    ASSERT_EQ(r.status, 0) << what << r.err;
    zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
    ASSERT_TRUE(b.found && !b.no_point) << what << r.out;
    // Holds however the search ended: a gap may stop it early, but the enclosure must still
    // contain 2.
    EXPECT_TRUE(zeph_test::at_most(b.lo, 2.0) && zeph_test::at_most(2.0, b.hi)) << what << r.out;
    std::string const res = read("line_distance.res");
    // Optimal within the gap asked, or proved by the whole search.
    EXPECT_THAT(res, HasSubstr("model status = 1\nsolver status = 1\n")) << what << res;
    if (c.ends_early) {
      EXPECT_THAT(r.out, HasSubstr("Search: ended, enclosure within the requested gap; ")) << what;
      double const slack = 1e-9 * std::max(1.0, std::fabs(b.hi));
      // The wider of the two gaps decides. With the defaults and an upper bound near 2 the limit
      // is max(1e-7, 0.001 * 2) = 0.002; with -absgap 0.01 alone it is 0.01. The slack allows for
      // rounding in the printed bounds.
      EXPECT_LE(b.hi - b.lo, std::max(c.absolute, c.relative * std::fabs(b.hi)) + slack) << what << r.out;
      EXPECT_THAT(res, HasSubstr("ended within gap = 1\n")) << what;
    } else {
      EXPECT_THAT(r.out, HasSubstr("Search: complete.")) << what;
      EXPECT_THAT(res, HasSubstr("ended within gap = 0\n")) << what;
    }
  }
}

TEST_F(ZephosGapStop, RefusesAGapThatIsNoNumberAtLeastZero) {
  // The value starts with a minus sign, yet it is read as the value of -relgap and quoted in the
  // message, not taken for another option.
  zeph_test::process_result const r = zeph_test::run_process(zephos, {"-relgap", "-0.5", problem});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Option -relgap needs a number >= 0, not \"-0.5\""));
  EXPECT_THAT(r.out, HasSubstr("[-relgap|-rel_gap <value>] [-absgap|-abs_gap <value>]"));
}

}  // namespace
