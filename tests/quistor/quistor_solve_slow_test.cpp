// Problems with known optima solved under every evaluation and search
// option: the certified enclosure must contain the known optimum.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "tests/quistor/option_sets.hpp"
#include "tests/quistor/quistor_report.hpp"
#include "tests/support/globallib_models.hpp"
#include "tests/support/run_process.hpp"

namespace {

using zeph_test::at_most;
using zeph_test::run_process;

std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";
std::string const problems = ZEPH_SOURCE_DIR "/tests/quistor/problems/";
constexpr double infeasible = std::numeric_limits<double>::quiet_NaN();

using zeph_test::known_problem;

// NaN: the problem is infeasible.
known_problem const known[] = {
    {"rosenbrock", 0.0},           // unconstrained
    {"product_budget", -2.0},      // inequality, optimum on the constraint
    {"line_distance", 2.0},        // equality
    {"corner", 2.0},               // optimum at a corner of the box
    {"camel", -1.0316284535},      // two symmetric minimizers
    {"infeasible", infeasible},
    {"hill", 0.6178794412},        // maximization
};

using solve_case = std::tuple<known_problem, char const*>;

class QuistorSolve : public ::testing::TestWithParam<solve_case> {};

TEST_P(QuistorSolve, CertifiedEnclosureHoldsTheKnownOptimum) {
  auto const& [problem, options] = GetParam();
  // A budget keeps the run short in a debug build; what is certified when
  // time runs out must hold all the same.
  auto const r = zeph_test::run_quistor(options, 20, problems + problem.name + ".gms");
  ASSERT_EQ(r.status, 0) << r.err;
  // A problem settled before the search (proved infeasible) has no search
  // to mark complete or stopped.
  EXPECT_THAT(r.err, ::testing::ContainsRegex("^( [01] )?elapsed time: "));
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
  if (std::isnan(problem.optimum)) {
    EXPECT_TRUE(b.infeasible || b.no_point) << r.out;
    return;
  }
  ASSERT_TRUE(b.found) << "no certified bound in:\n" << r.out;
  EXPECT_TRUE(at_most(b.lo, problem.optimum) && at_most(problem.optimum, b.hi))
      << "[" << b.lo << ", " << b.hi << "] misses " << problem.optimum;
}

std::string case_name(::testing::TestParamInfo<solve_case> const& info) {
  std::string name = std::string(std::get<0>(info.param).name) + "_" + std::to_string(info.index);
  return name;
}

INSTANTIATE_TEST_SUITE_P(KnownOptima, QuistorSolve,
                         ::testing::Combine(::testing::ValuesIn(known), ::testing::ValuesIn(zeph_test::all_option_sets())), case_name);

// Free variables whose box point (0) gives a local solver no start: the
// levels of the file do, and a point near the solution they lead to is
// proved. The search over free ranges never ends by itself; the limit only
// bounds the test, the first box (and its local solve) comes long before it.
TEST(QuistorFreeVariables, TheFileLevelsLeadToACertifiedPoint) {
  auto const r = zeph_test::run_quistor("", 10, problems + "free_quotient_from_levels.gms");
  ASSERT_EQ(r.status, 0) << r.err;
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
  ASSERT_TRUE(b.found && !b.no_point) << r.out;
  EXPECT_TRUE(at_most(b.lo, -2.0) && at_most(-2.0, b.hi)) << r.out;
  std::vector<double> const x = zeph_test::read_best_point(r.out);
  ASSERT_EQ(x.size(), 2u) << r.out;
  EXPECT_NEAR(x[0] * x[1], 1.0, 1e-8) << r.out;
  EXPECT_NEAR(x[0] / x[1], 4.0, 1e-8) << r.out;
}

// wall's optimum, -20833.3333333285 (x3 near 2e11, x4 near -2e6; its point
// file holds a local solution at 1.0000047), lies where no propagation
// bounds its free variables: the cuts outward of their unbounded ends must
// reach it in few boxes (ten times the end at each cut took some 800,000).
TEST(QuistorFreeVariables, AFarOptimumIsReachedInFewBoxesAndEnclosed) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  auto const r = zeph_test::run_quistor("", 60, ZEPH_SHARED_DIR "/problems/globallib/wall.gms");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Search: ended"));
  std::smatch passes;
  ASSERT_TRUE(std::regex_search(r.out, passes, std::regex("it=([0-9]+)"))) << r.out;
  EXPECT_LT(std::stoi(passes[1]), 20000);
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
  ASSERT_TRUE(b.found && !b.no_point) << r.out;
  double const optimum = -20833.3333333285;
  EXPECT_TRUE(at_most(b.lo, optimum) && at_most(optimum, b.hi)) << "[" << b.lo << ", " << b.hi << "]";
}

TEST(QuistorTimeLimit, OneSecondStopsAHardProblemPromptly) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  auto const start = std::chrono::steady_clock::now();
  auto const r = run_process(quistor, {"-t", "1", ZEPH_SHARED_DIR "/problems/globallib/least.gms"});
  double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0);
  // On a busy machine the second can end in the set-up, which says so
  // in a warning line of its own first.
  EXPECT_THAT(r.err, ::testing::ContainsRegex("^(Warning: [^\n]*\n)?Time is up: ending problem least\n 0 elapsed time: [0-9.e+-]+\n$"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("Search: stopped early (time limit)"));
  // Generous: a pass of the main loop, the report and start-up in a debug build.
  EXPECT_LT(seconds, 15.0);
}

// The budget of -t belongs to each file: a second hard file searches for
// its own second too, instead of stopping after its first pass.
TEST(QuistorTimeLimit, EachFileGetsItsOwnBudget) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  std::string const hard = ZEPH_SHARED_DIR "/problems/globallib/least.gms";
  auto const r = run_process(quistor, {"-t", "2", hard, hard});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, ::testing::MatchesRegex("(Time is up: ending problem least\n 0 ){2}elapsed time: [0-9.e+-]+\n"));
  std::regex const passes("it=([0-9]+)");
  std::vector<int> counts;
  for (auto i = std::sregex_iterator(r.out.begin(), r.out.end(), passes); i != std::sregex_iterator(); ++i)
    counts.push_back(std::stoi((*i)[1]));
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GT(counts[1], 1);
}

}  // namespace
