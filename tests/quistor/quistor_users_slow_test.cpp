// Problems users bring that the common models do not: a conditional in a
// row (no Karush-John rows for it), free variables everywhere, local
// optimizations slower than the time budget.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_process.hpp"

namespace {

using ::testing::HasSubstr;
using zeph_test::run_process;

std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";
std::string const problems = ZEPH_SOURCE_DIR "/tests/quistor/problems/";

struct enclosure {
  double low = NAN, high = NAN;
};

enclosure certified(std::string const& out) {
  std::smatch m;
  enclosure e;
  if (std::regex_search(out, m, std::regex("Global minimum: certified enclosure \\[([^,]+), ([^\\]]+)\\]"))) {
    e.low = std::stod(m[1]);
    e.high = std::stod(m[2]);
  }
  return e;
}

// The known optimum, known to ten digits, may sit a rounding step outside
// a bound printed with ten digits rounded outward.
void expect_holds(enclosure const& e, double optimum, std::string const& out) {
  ASSERT_TRUE(std::isfinite(e.low) && std::isfinite(e.high)) << out;
  EXPECT_LE(e.low, optimum + 1e-9) << out;
  EXPECT_GE(e.high, optimum - 1e-9) << out;
}

std::vector<std::string> arguments(char const* options, std::string const& file) {
  std::vector<std::string> args{"-t", "20"};
  std::istringstream words(options);
  for (std::string w; words >> w;) args.push_back(w);
  args.push_back(file);
  return args;
}

// No coordinate of a reported point is anywhere near the largest double.
void expect_moderate_points(std::string const& out) {
  std::regex const coordinate("\n  \\S+ = (\\S+)\n");
  for (auto i = std::sregex_iterator(out.begin(), out.end(), coordinate); i != std::sregex_iterator(); ++i)
    EXPECT_LT(std::fabs(std::stod((*i)[1])), 1e100) << (*i)[0];
}

TEST(QuistorUsers, AConditionalRowIsSolvedWithoutKarushJohnRows) {
  for (char const* options : {"", "-geval_mode 2", "-heval_mode 1 -cent_form_order 3 +grad_hev_prod", "-cp 4"}) {
    auto const r = run_process(quistor, arguments(options, problems + "conditional_row.gms"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, ::testing::MatchesRegex("Warning: kj_generation: cannot differentiate node kind -37; solving "
                                               "without the Karush-John rows\n( 1 | Time is up\n 0 )elapsed time: "
                                               "[0-9.e+-]+\n"))
        << options;
    // min (x-1)^2 + (y-2)^2 with x + y <= 2 for x <= 0.5: 0.5 at (0.5, 1.5)
    expect_holds(certified(r.out), 0.5, r.out);
  }
}

// Scalars, pi, dollar control and constant expressions of a hand-written
// model: the file is read and solved.
TEST(QuistorUsers, AHandWrittenModelIsSolved) {
  // Explored to the end: no gap may stop it.
  for (char const* options : {"-rel_gap 0 -abs_gap 0", "+locopt -rel_gap 0 -abs_gap 0"}) {
    auto const r = run_process(quistor, arguments(options, problems + "hand_written_rastrigin.gms"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Search: complete.")) << options;
    expect_holds(certified(r.out), 0.0, r.out);
  }
}

struct free_problem {
  char const* name;
  double optimum;
  char const* options;
};

TEST(QuistorUsers, FreeVariablesGetAFiniteEnclosureAndModeratePoints) {
  // Explored to the end: no gap may stop them.
  for (free_problem const& p : {free_problem{"free_unconstrained", 1.0, "-rel_gap 0 -abs_gap 0"},
                                free_problem{"free_constrained", 2.0, "-rel_gap 0 -abs_gap 0"},
                                free_problem{"free_constrained", 2.0, "+locopt -rel_gap 0 -abs_gap 0"},
                                free_problem{"free_objective_variable", 0.0, "-cp 4 -rel_gap 0 -abs_gap 0"}}) {
    auto const r = run_process(quistor, arguments(p.options, problems + p.name + ".gms"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Search: complete.")) << p.name << " " << p.options;
    expect_holds(certified(r.out), p.optimum, r.out);
    expect_moderate_points(r.out);
    EXPECT_EQ(r.out.find("e+308"), std::string::npos) << r.out;
  }
}

// A dense problem of many variables on which one local optimization takes
// far longer than the budget: the run still ends soon after it.
TEST(QuistorUsers, LocalOptimizationKeepsToTheTimeBudget) {
  int const n = 800;
  std::string const path = ZEPH_BINARY_DIR "/quistor_users_slow_local.gms";
  {
    std::ofstream f(path);
    f << "Variables ";
    for (int i = 1; i <= n; ++i) f << "x" << i << ", ";
    f << "z;\nEquations obj;\nobj.. z =E= sqr(";
    for (int i = 1; i <= n; ++i) f << (i > 1 ? " + " : "") << (i % 7) + 1 << "*x" << i;
    f << ") / 100 + sqr(";
    for (int i = 1; i <= n; i += 3) f << (i > 1 ? " - " : "") << "x" << i;
    f << ")";
    for (int i = 1; i <= n; ++i) f << " + sin(x" << i << ")*cos(x" << i % n + 1 << ")";
    f << ";\n";
    for (int i = 1; i <= n; ++i) f << "x" << i << ".lo = -10; x" << i << ".up = 10;\n";
    f << "Model m / all /;\nSolve m using NLP minimizing z;\n";
  }
  auto const start = std::chrono::steady_clock::now();
  auto const r = run_process(quistor, {"-t", "5", "+locopt", path});
  double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Search: stopped early (time limit)"));
  // Generous: the budget, one pass, loading and the report; without the
  // budget one local optimization alone takes about 25 s.
  EXPECT_LT(seconds, 16.0);
}

}  // namespace
