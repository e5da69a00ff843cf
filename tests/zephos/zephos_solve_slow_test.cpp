// zephos end to end with the real toolkit: the certified enclosure holds
// the known optimum of problems of every kind, and a file solved after
// another gives what it gives alone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/services/gams_reader.hpp"
#include "tests/quistor/quistor_report.hpp"
#include "tests/support/exact_feasibility.hpp"
#include "tests/support/mpfr_node_value.hpp"
#include "tests/support/globallib_models.hpp"
#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

using ::testing::HasSubstr;
using zeph_test::run_process;

std::string const zephos = ZEPH_BINARY_DIR "/zephos/zephos";
std::string const own = ZEPH_SOURCE_DIR "/tests/zephos/problems/";
std::string const examples = ZEPH_SOURCE_DIR "/examples/";
std::string const globallib = zeph::testing::globallib_dir().string() + "/";

struct known_case {
  std::string path;
  char const* sense;  // "minimum" or "maximum"
  double value;
};

using ZephosSolve = zeph_test::scratch_folder;

// A box that reaches beyond a function's domain holds points with no value
// beside points with one: it is neither infeasible nor bounded by the part
// where the function is undefined. ex8_5_3's minimum, -0.00413542992736837,
// was worked out along its feasible curve.
TEST_F(ZephosSolve, BoxesReachingBeyondADomainKeepTheOptimum) {
  struct domain_case {
    std::string path;
    std::vector<std::string> options;
    double value;
  };
  std::vector<domain_case> cases{
      {own + "free_entropy.gms", {}, 0.0},
      {own + "free_entropy.gms", {"-all", "+mainloop"}, 0.0},
  };
  if (zeph::testing::globallib_present()) {
    cases.push_back({globallib + "ex8_5_3.gms", {}, -0.00413542992736837});
    cases.push_back({globallib + "ex8_5_3.gms", {"-all", "+mainloop", "+hopt"}, -0.00413542992736837});
  }
  for (domain_case const& c : cases) {
    std::vector<std::string> args{"-t", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.path);
    zeph_test::process_result const r = run_process(zephos, args);
    ASSERT_EQ(r.status, 0) << c.path << r.err;
    zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
    EXPECT_FALSE(b.infeasible) << c.path << "\n" << r.out;
    ASSERT_TRUE(b.found) << c.path << "\n" << r.out;
    EXPECT_LE(b.lo, c.value) << c.path << "\n" << r.out;
  }
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
}

// ex5_4_2's local optimizer ends at the minimum with a row of large terms,
// x2*x4 - x2*x7 - 1250*x4 + 1250*x5 <= 0, a hair below its bound: the move
// that proves a point there must keep off it too, and the first pass then
// reports the minimum's value. The model is copied without its point file:
// the point proved is the local optimizer's. It is checked exactly.
TEST_F(ZephosSolve, ALocalOptimumBesideARowOfLargeTermsIsProvedBeforeTheSearch) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  std::filesystem::copy_file(globallib + "ex5_4_2.gms", "ex5_4_2.gms");
  zeph_test::process_result const r = run_process(zephos, {"-t", "60", "-passes", "1", "ex5_4_2.gms"});
  ASSERT_EQ(r.status, 0) << r.err;
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
  ASSERT_TRUE(b.found) << r.out;
  double const minimum = 7512.23014449;
  EXPECT_TRUE(zeph_test::at_most(b.lo, minimum) && zeph_test::at_most(minimum, b.hi)) << r.out;
  EXPECT_LT(b.hi, minimum * (1 + 1e-5)) << r.out;
  std::unique_ptr<zeph::model> const m = zeph::gams::read_model("ex5_4_2.gms");
  std::vector<double> const x = zeph_test::read_best_point(r.out);
  ASSERT_FALSE(x.empty()) << r.out;
  zeph::test::point_check const check = zeph::test::check_point(*m, x);
  EXPECT_EQ(check.fault, "") << r.out;
  EXPECT_EQ(check.equality_residual, 0.0) << r.out;
  EXPECT_TRUE(zeph::test::less_equal(check.objective, zeph::test::mpfr_real(b.hi))) << r.out;
}

// ex2_1_9 (ten variables on a simplex, minimum -0.375): the hard-variables
// engine flags two ranges near zero box after box, and a splitter that
// followed those flags alone halved them without end while the other ranges
// stayed whole: its bound stopped at -1.617. Within the pass limit the search
// now ends within the requested gap (near 45,000 passes here).
TEST_F(ZephosSolve, ASplitFollowsNoFlagToARangeFarNarrowerThanTheWidest) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  std::filesystem::copy_file(globallib + "ex2_1_9.gms", "ex2_1_9.gms");
  zeph_test::process_result const r = run_process(zephos, {"-t", "600", "-passes", "200000", "ex2_1_9.gms"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Search: ended, enclosure within the requested gap")) << r.out;
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
  ASSERT_TRUE(b.found) << r.out;
  EXPECT_TRUE(zeph_test::at_most(b.lo, -0.375) && zeph_test::at_most(-0.375, b.hi)) << r.out;
}

// Karush-John rows are an aid: a kind the generator cannot differentiate, or
// a budget spent before they are made, leaves the file solved without them.
TEST_F(ZephosSolve, AFileIsSolvedWithoutTheKarushJohnRows) {
  // Without local optimization: on this problem it takes the whole 2 s of
  // the pre-phase, and no Karush-John generation begins past the limit.
  zeph_test::process_result const r =
      run_process(zephos, {"-lopt", "-t", "2", ZEPH_SOURCE_DIR "/tests/quistor/problems/conditional_row.gms"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Warning: kj_generation: cannot differentiate node kind -37; solving without the "
                               "Karush-John rows\n"));
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
  ASSERT_TRUE(b.found) << r.out;
  // min (x-1)^2 + (y-2)^2 with x + y <= 2 for x <= 0.5: 0.5 at (0.5, 1.5)
  EXPECT_TRUE(zeph_test::at_most(b.lo, 0.5) && zeph_test::at_most(0.5, b.hi)) << r.out;
}

TEST_F(ZephosSolve, CertifiedEnclosureHoldsTheKnownOptimum) {
  std::vector<known_case> const cases{
      {own + "unconstrained.gms", "minimum", 3.0},      {own + "inequality.gms", "minimum", 0.5},
      {own + "equality.gms", "minimum", 5.0},           {own + "bound_corner.gms", "minimum", -1.0},
      {own + "maximum.gms", "maximum", 5.0},            {examples + "convex_quadratic.gms", "minimum", 0.0},
      {examples + "circle_equality.gms", "minimum", -1.0}, {examples + "disk_inequality.gms", "minimum", -2.0},
      {examples + "boundary_maximum.gms", "maximum", 2.5},
  };
  for (known_case const& c : cases) {
    // Explored to the end: no gap may stop it.
    zeph_test::process_result const r = run_process(zephos, {"-t", "30", "-relgap", "0", "-absgap", "0", c.path});
    ASSERT_EQ(r.status, 0) << c.path << r.err;
    EXPECT_THAT(r.out, ::testing::Not(HasSubstr("exceeded"))) << c.path;
    EXPECT_THAT(r.out, HasSubstr("Search: complete.")) << c.path;
    std::smatch m;
    std::regex const enclosure(std::string("Global ") + c.sense + ": certified enclosure \\[([^,]+), ([^\\]]+)\\]");
    ASSERT_TRUE(std::regex_search(r.out, m, enclosure)) << c.path << "\n" << r.out;
    double const low = std::stod(m[1]), high = std::stod(m[2]);
    EXPECT_LE(low, c.value) << c.path;
    EXPECT_GE(high, c.value) << c.path;
    EXPECT_LT(high - low, 1e-4 * (1.0 + std::abs(c.value))) << c.path;
  }
}

// A search stopped on a bounded problem still bounds the minimum from below:
// every box it leaves carries a finite objective enclosure, and the boxes
// its hooks proved empty when they were stored (nothing in them beats the
// best certified point) bound nothing. By 3,000 passes some children are
// stored empty on this problem.
TEST_F(ZephosSolve, StoppedSearchOnABoundedProblemKeepsAFiniteLowerBound) {
  double const minimum = -3.32236801139;  // near (0.20169, 0.150011, 0.476874, 0.275332, 0.311652, 0.6573)
  zeph_test::process_result const r =
      run_process(zephos, {"-t", "120", "-passes", "3000", own + "six_exp_wells.gms"});
  ASSERT_EQ(r.status, 0) << r.err;
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
  ASSERT_TRUE(b.found) << r.out;
  EXPECT_TRUE(std::isfinite(b.lo)) << r.out;
  EXPECT_TRUE(zeph_test::at_most(b.lo, minimum) && zeph_test::at_most(minimum, b.hi)) << r.out;
  std::smatch m;
  std::regex const least("Unexplored boxes: \\d+, least objective lower bound (\\S+)\n");
  ASSERT_TRUE(std::regex_search(r.out, m, least)) << r.out;
  EXPECT_EQ(zeph_test::number(m[1]), b.lo) << r.out;
}

TEST_F(ZephosSolve, InfeasibleProblemIsProvedInfeasible) {
  zeph_test::process_result const r = run_process(zephos, {"-t", "30", own + "infeasible.gms"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("No feasible point exists: the whole box was proved infeasible."));
  EXPECT_THAT(read("infeasible.res"), HasSubstr("model status = 4\n"));
}

TEST_F(ZephosSolve, SecondFileGivesWhatItGivesAlone) {
  ASSERT_EQ(run_process(zephos, {"-t", "30", own + "bound_corner.gms"}).status, 0);
  std::string const alone = read("bound_corner.res");
  // The first file's search restricts its box; the second's box is decided
  // before any search, so it claims no restriction.
  ASSERT_EQ(run_process(zephos, {"-t", "30", "+sbox", own + "equality.gms", own + "bound_corner.gms"}).status, 0);
  EXPECT_THAT(read("equality.res"), HasSubstr("search box restricted = 1\n"));
  EXPECT_EQ(read("bound_corner.res"), alone);
}

TEST_F(ZephosSolve, TimedOutFileStillEndsWithItsReports) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  // Free least-squares parameters: boxes with x4 near 0 and x3 unbounded
  // keep a lower bound of 0, so the search cannot finish, while the second
  // file needs a small part of the limit, however busy the machine.
  zeph_test::process_result const r =
      run_process(zephos, {"-t", "3", globallib + "least.gms", own + "bound_corner.gms"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Search: stopped early (time limit)")) << r.err;
  std::string const least = read("least.res");
  EXPECT_THAT(least, HasSubstr("solver status = 3\n"));
  EXPECT_THAT(least, HasSubstr("timeout = 1\n"));
  EXPECT_THAT(read("bound_corner.res"), HasSubstr("timeout = 0\n"));
}

}  // namespace
