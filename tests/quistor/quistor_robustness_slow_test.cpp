// Problems that once crashed quistor, failed their file or were never
// searched, run by the real program under every option set: each must end
// normally with a report that holds what is known about the problem.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/quistor/quistor_runs.hpp"
#include "tests/support/run_process.hpp"

namespace {

std::vector<char const*> const option_sets = zeph_test::all_option_sets();
using zeph_test::run_process;

std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";
std::string const problems = ZEPH_SOURCE_DIR "/tests/quistor/problems/";
constexpr double infinity = std::numeric_limits<double>::infinity();

using zeph_test::known_problem;

zeph_test::process_result solve(char const* options, std::vector<std::string> const& files) {
  // A budget keeps the run short in a debug build; what is certified when
  // time runs out must hold all the same.
  std::vector<std::string> args{"-t", "20"};
  for (std::string const& w : zeph_test::words(options)) args.push_back(w);
  for (std::string const& f : files) args.push_back(problems + f + ".gms");
  return run_process(quistor, args);
}

int count(std::string const& text, std::string const& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

template <class Case>
std::string case_name(::testing::TestParamInfo<std::tuple<Case, char const*>> const& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(info.index);
}

// --- objectives some derivative evaluator refuses ------------------------------

known_problem const refused_kinds[] = {
    {"sqrt_objective", 0.5},               // x**0.5: the forward gradient refuses it
    {"arctan_objective", -0.7853981634},   // arctan: likewise
    {"abs_objective", 0.0},                // abs: the forward gradient and the Hessian refuse it
    {"minmax_objective", 0.0},             // min and max: likewise
};

using refused_case = std::tuple<known_problem, char const*>;
class RefusedKinds : public ::testing::TestWithParam<refused_case> {};

TEST_P(RefusedKinds, TheFileIsSolvedAndTheEnclosureHoldsTheOptimum) {
  auto const& [problem, options] = GetParam();
  auto const r = solve(options, {problem.name});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("exception caught"))) << r.err;
  // The Hessian sweep's own refusal line would tell that it was tried.
  EXPECT_THAT(r.err, ::testing::Not(::testing::ContainsRegex("(^|\n)ihessForwardEvaluator"))) << r.err;
  EXPECT_EQ(zeph_test::certified_bound_misses(r.out, problem.optimum), "");
}

INSTANTIATE_TEST_SUITE_P(Fallback, RefusedKinds,
                         ::testing::Combine(::testing::ValuesIn(refused_kinds), ::testing::ValuesIn(option_sets)),
                         case_name<known_problem>);

TEST(RefusedKinds, DefaultOptionsSayOnceWhatTheyUseInstead) {
  for (known_problem const& p : refused_kinds) {
    SCOPED_TRACE(p.name);
    auto const r = solve("", {p.name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "\n"), 2) << r.err;
    EXPECT_THAT(r.err, ::testing::MatchesRegex("Warning: the objective cannot be differentiated as asked: [^\n]*\\.\n"
                                               " 1 elapsed time: [0-9.e+-]+\n"));
  }
}

// --- local optimization from points where the problem is not finite -------------

known_problem const not_finite[] = {
    {"log_at_bound", -infinity},  // log(x) + x on [0, 1]
    {"steep_exp", -infinity},     // -exp(1000 x) on [-1, 1]: the minimum lies below every double
};

using not_finite_case = std::tuple<known_problem, char const*>;
class NotFiniteStart : public ::testing::TestWithParam<not_finite_case> {};

TEST_P(NotFiniteStart, TheRunSurvivesAndTheNextFileIsSolved) {
  auto const& [problem, options] = GetParam();
  auto const r = solve(options, {problem.name, "corner"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t const second = r.out.find("Solution report: " + problems + "corner.gms");
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_EQ(zeph_test::certified_bound_misses(r.out.substr(0, second), problem.optimum), "");
  EXPECT_EQ(zeph_test::certified_bound_misses(r.out.substr(second), 2.0), "");
}

INSTANTIATE_TEST_SUITE_P(Locopt, NotFiniteStart,
                         ::testing::Combine(::testing::ValuesIn(not_finite), ::testing::ValuesIn(option_sets)),
                         case_name<known_problem>);

// --- problems without objective -------------------------------------------------

using box = std::map<std::string, std::pair<double, double>>;

// The boxes of the solution report, the hull first when there are several.
std::vector<box> solution_boxes(std::string const& out) {
  std::vector<box> boxes;
  std::size_t const from = out.find("Solution boxes:");
  if (from == std::string::npos) return boxes;
  std::regex const line("\n  (hull|box)[^\n]*|\n    (\\w+) in \\[([^,]+), ([^\\]]+)\\]");
  for (auto i = std::sregex_iterator(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), line);
       i != std::sregex_iterator(); ++i) {
    if ((*i)[1].matched) {
      boxes.emplace_back();
    } else if (!boxes.empty()) {
      boxes.back()[(*i)[2]] = {std::stod((*i)[3]), std::stod((*i)[4])};
    }
  }
  return boxes;
}

bool holds(box const& b, std::map<std::string, double> const& x) {
  for (auto const& [name, v] : x) {
    auto const r = b.find(name);
    if (r == b.end() || !zeph_test::at_most(r->second.first, v) || !zeph_test::at_most(v, r->second.second))
      return false;
  }
  return true;
}

struct cns_problem {
  char const* name;
};

void PrintTo(cns_problem const& p, std::ostream* os) { *os << p.name; }

using cns_case = std::tuple<cns_problem, char const*>;
class WithoutObjective : public ::testing::TestWithParam<cns_case> {};

std::vector<std::map<std::string, double>> circle_and_line_solutions() {
  double const s = std::sqrt(7.0);
  return {{{"x1", (1 + s) / 4}, {"x2", (s - 1) / 4}}, {{"x1", (1 - s) / 4}, {"x2", (-1 - s) / 4}}};
}

TEST_P(WithoutObjective, TheSolutionBoxesEncloseTheSolutionSet) {
  auto const& [problem, options] = GetParam();
  auto const r = solve(options, {problem.name});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<box> const boxes = solution_boxes(r.out);
  ASSERT_FALSE(boxes.empty()) << r.out;
  if (std::string(problem.name) == "circle_and_line") {
    // Two isolated points: the search must narrow down to them, each lying
    // in a listed box whose ranges are all narrower than the tolerance.
    ASSERT_GE(boxes.size(), 3u) << r.out;
    for (auto const& x : circle_and_line_solutions()) {
      EXPECT_TRUE(holds(boxes.front(), x)) << r.out;
      bool found = false;
      for (std::size_t k = 1; k < boxes.size(); ++k) found = found || holds(boxes[k], x);
      EXPECT_TRUE(found) << r.out;
    }
    for (std::size_t k = 1; k < boxes.size(); ++k)
      for (auto const& [name, range] : boxes[k]) EXPECT_LT(range.second - range.first, 1e-3) << name;
  } else {
    // The disk of radius 0.01 about (0.5, -0.25): the hull holds its
    // extreme points.
    for (auto const& x : std::vector<std::map<std::string, double>>{
             {{"x1", 0.49}, {"x2", -0.25}}, {{"x1", 0.51}, {"x2", -0.25}},
             {{"x1", 0.5}, {"x2", -0.26}}, {{"x1", 0.5}, {"x2", -0.24}}})
      EXPECT_TRUE(holds(boxes.front(), x)) << r.out;
  }
}

cns_problem const cns_problems[] = {{"circle_and_line"}, {"small_disk"}};

INSTANTIATE_TEST_SUITE_P(Cns, WithoutObjective,
                         ::testing::Combine(::testing::ValuesIn(cns_problems), ::testing::ValuesIn(option_sets)),
                         case_name<cns_problem>);

// --- a large sparse problem -------------------------------------------------

// Ten thousand variables with a diagonal Hessian: what a box needs is
// proportional to the non-zeros, and the budget ends the run (how promptly
// is measured in bench/large_problem_bench.cpp).
TEST(LargeSparseProblem, TenThousandVariablesEndWithinTheBudget) {
  std::string const path = ::testing::TempDir() + "separable_10000.gms";
  std::ofstream(path) << zeph_test::separable_problem(10000);
  auto const r = run_process(quistor, {"-t", "2", path});
  std::remove(path.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Solution report: " + path));
  // A busy machine may spend the budget on the set-up; nothing is then
  // certified, and whatever is certified must hold the optimum.
  if (r.out.find("before it began; nothing is certified") == std::string::npos) {
    EXPECT_EQ(zeph_test::certified_bound_misses(r.out, 0.0), "");
  }
}

}  // namespace
