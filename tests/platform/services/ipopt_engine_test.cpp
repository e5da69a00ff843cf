#include "platform/services/ipopt_engine.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "api/exceptions.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "tests/support/text_model_node.hpp"

namespace {

zeph::control_data solve_request(const std::vector<double>& start, bool global = false, double seconds = 300) {
  zeph::control_data cd;
  cd.service("solve");
  cd.set("x_start", zeph::basic_alltype(start));
  cd.set("global", zeph::basic_alltype(global));
  cd.set("iterma", zeph::basic_alltype(10000));
  cd.set("maxtimereal", zeph::basic_alltype(seconds));
  cd.set("provide Hessian", zeph::basic_alltype(true));
  return cd;
}

struct solve_fixture : zeph_test::text_model_node {
  using text_model_node::text_model_node;

  zeph::ie_return_type solve(const std::vector<double>& start, double seconds = 300) {
    zeph_im::ipopt_engine engine(handle);
    engine.create_nlp();
    return engine.infer(solve_request(start, false, seconds));
  }
};

TEST(IpoptEngine, ReachesKnownLocalMinimaSilently) {
  struct case_t {
    const char* text;
    std::vector<double> start, optimum;
  };
  const case_t cases[] = {
      {"Variables x, y, obj; x.lo = -5; x.up = 5; y.lo = -5; y.up = 5; Equations e;\n"
       "e.. obj =e= 100*sqr(y - sqr(x)) + sqr(1 - x);\nModel m /all/; Solve m using nlp minimizing obj;",
       {-1.2, 1.0},
       {1.0, 1.0}},
      {"Variables x, y, obj; Equations e, c;\ne.. obj =e= x + y; c.. sqr(x) + sqr(y) =l= 2;\n"
       "Model m /all/; Solve m using nlp minimizing obj;",
       {1.0, 0.5},
       {-1.0, -1.0}},
      {"Variables x, y, obj; x.lo = 0.1; x.up = 4; y.lo = 0.1; y.up = 4; Equations e, c;\n"
       "e.. obj =e= -x*y; c.. x + 2*y =e= 4;\nModel m /all/; Solve m using nlp minimizing obj;",
       {3.5, 0.2},
       {2.0, 1.0}},
      // The same constraint twice: the Newton systems are singular.
      {"Variables x, y, obj; Equations e, c1, c2;\ne.. obj =e= sqr(x - 2) + sqr(y);\n"
       "c1.. x + y =e= 1; c2.. 2*x + 2*y =e= 2;\nModel m /all/; Solve m using nlp minimizing obj;",
       {0.0, 0.0},
       {1.5, -0.5}},
  };
  for (const auto& c : cases) {
    solve_fixture f(c.text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto answer = f.solve(c.start);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(answer.code, 0) << c.text;
    const auto& x = answer.information.sfind("x").d();
    ASSERT_EQ(x.size(), c.optimum.size());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.optimum[i], 1e-6) << c.text;
  }
}

// The solver does not survive a failed evaluation at its start: such a
// start ends the search without a point instead of ending the process.
TEST(IpoptEngine, AStartWhereTheProblemIsNotFiniteGivesNoPoint) {
  const char* const texts[] = {
      "Variables x, obj; x.lo = -1; x.up = 1; Equations e;\n"
      "e.. obj =e= -exp(1000*x);\nModel m /all/; Solve m using nlp minimizing obj;",
      "Variables x, y, obj; x.lo = -1; x.up = 1; y.lo = 0; y.up = 1; Equations e, c;\n"
      "e.. obj =e= sqr(y); c.. exp(1000*x) + y =l= 5;\nModel m /all/; Solve m using nlp minimizing obj;",
  };
  for (const char* text : texts) {
    solve_fixture f(text);
    const auto answer = f.solve({1.0, 0.5});
    EXPECT_EQ(answer.code, 1) << text;
    EXPECT_TRUE(answer.information.sfind("x").empty()) << text;
  }
}

// One engine kept over several solves sets its problem up once but keeps to
// the box of each: the work node's ranges as they are at the solve, or the
// problem's bounds for a global one, and the constraints' bounds as the
// model has them then.
TEST(IpoptEngine, AKeptEngineSolvesInTheBoxOfEachRequest) {
  solve_fixture f("Variables x, y, obj; x.lo = -5; x.up = 5; y.lo = -5; y.up = 5; Equations e, c;\n"
                  "e.. obj =e= sqr(x - 1) + sqr(y - 2); c.. x + y =l= 10;\n"
                  "Model m /all/; Solve m using nlp minimizing obj;");
  zeph_im::ipopt_engine engine(f.handle);
  auto const x_of = [&](bool global) {
    zeph::ie_return_type const answer = engine.infer(solve_request({0.0, 0.0}, global));
    EXPECT_EQ(answer.code, 0);
    return answer.code == 0 ? answer.information.sfind("x").d() : std::vector<double>{};
  };
  auto const expect_near = [](std::vector<double> const& x, double x0, double y0, char const* what) {
    ASSERT_EQ(x.size(), 2u) << what;
    EXPECT_NEAR(x[0], x0, 1e-6) << what;
    EXPECT_NEAR(x[1], y0, 1e-6) << what;
  };
  expect_near(x_of(false), 1.0, 2.0, "whole box");
  f.node.ranges[f.m->var(0)->node_num] = zeph::interval(-5.0, 0.0);
  expect_near(x_of(false), 0.0, 2.0, "x at most 0");
  expect_near(x_of(true), 1.0, 2.0, "global");
  f.node.ranges[f.m->var(0)->node_num] = zeph::interval(-5.0, 5.0);
  zeph::model::walker const c = f.m->constraints().back();
  ASSERT_EQ(c->bounds.sup(), 10.0);
  c->bounds = zeph::interval(-std::numeric_limits<double>::infinity(), 1.0);
  expect_near(x_of(false), 0.0, 1.0, "x + y at most 1");
}

// "Variables obj, x1, ..., xn": the objective variable and n more.
std::string variables_text(int n) {
  std::string text = "Variables obj";
  for (int i = 1; i <= n; ++i) text += ", x" + std::to_string(i);
  return text;
}

// " + before x1 after + ... + before xn after".
std::string summed(int n, std::string const& before, std::string const& after = "") {
  std::string text;
  for (int i = 1; i <= n; ++i) text += " + " + before + "x" + std::to_string(i) + after;
  return text;
}

// The bounds lo <= x_i <= up of the n variables, then the solve statement.
std::string box_and_solve(int n, int lo, int up) {
  std::string text;
  for (int i = 1; i <= n; ++i)
    text += "x" + std::to_string(i) + ".lo = " + std::to_string(lo) + "; x" + std::to_string(i) +
            ".up = " + std::to_string(up) + ";\n";
  return text + "Model m /all/; Solve m using nlp minimizing obj;";
}

// sum_i sqr(x_i - 0.5) over [-1, 1]^n with x_i + x_(i+1) <= 1.5: its
// minimum is at x_i = 0.5. With 400 variables (the objective variable is
// not one of the problem's) and 399 constraints, more than our sparse
// factorization takes, it is large enough to be solved in a copy of the
// process.
std::string chain_text(int n) {
  std::string text = variables_text(n) + ";\nEquations e";
  for (int i = 1; i < n; ++i) text += ", c" + std::to_string(i);
  text += ";\ne.. obj =e= 0" + summed(n, "sqr(", " - 0.5)") + ";\n";
  for (int i = 1; i < n; ++i)
    text += "c" + std::to_string(i) + ".. x" + std::to_string(i) + " + x" + std::to_string(i + 1) + " =l= 1.5;\n";
  return text + box_and_solve(n, -1, 1);
}

// sum_i sqr(x_i - 1) over 80 variables with sum_i x_i = 40, x1 <= 0.2 (binding)
// and sum_i sqr(x_i) <= 1000 (far from binding): x1 = 0.2 and every other
// x_i = 39.8 / 79. Its Newton systems (an equality, two inequalities) are
// of the size our sparse factorization takes.
TEST(IpoptEngine, AMidSizeProblemReachesItsKnownMinimum) {
  constexpr int n = 80;
  solve_fixture f(variables_text(n) + ";\nEquations e, total, first, spread;\ne.. obj =e= 0" +
                  summed(n, "sqr(", " - 1)") + ";\ntotal.. 0" + summed(n, "") +
                  " =e= 40;\nfirst.. x1 =l= 0.2;\nspread.. 0" + summed(n, "sqr(", ")") + " =l= 1000;\n" +
                  box_and_solve(n, -5, 5));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto answer = f.solve(std::vector<double>(f.m->number_of_variables(), 0.0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(answer.code, 0);
  const auto& x = answer.information.sfind("x").d();
  ASSERT_EQ(x.size(), static_cast<std::size_t>(n));
  EXPECT_NEAR(x[0], 0.2, 1e-6);
  for (std::size_t i = 1; i < x.size(); ++i) EXPECT_NEAR(x[i], 39.8 / 79, 1e-6) << i;
}

// sum_i sqr(x_i - 1) + sqr(sum_i x_i) over 800 variables: its Hessian is
// dense, and our sparse factorization, which the solve would run in the
// process, refuses a system that costly; the solve is made again with MUMPS
// in a copy and reaches the minimum, every x_i = 1 / 801.
TEST(IpoptEngine, ASystemTooCostlyToFactorHereIsSolvedInACopy) {
  constexpr int n = 800;
  solve_fixture f(variables_text(n) + ";\nEquations e;\ne.. obj =e= sqr(0" + summed(n, "") + ")" +
                  summed(n, "sqr(", " - 1)") + ";\n" + box_and_solve(n, -5, 5));
  const auto answer = f.solve(std::vector<double>(f.m->number_of_variables(), 0.0));
  ASSERT_EQ(answer.code, 0);
  const auto& x = answer.information.sfind("x").d();
  ASSERT_EQ(x.size(), static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], 1.0 / (n + 1), 1e-6) << i;
}

TEST(IpoptEngine, ALargeProblemIsSolvedInACopyOfTheProcessSilently) {
  solve_fixture f(chain_text(400));
  std::vector<double> start(f.m->number_of_variables(), 0.0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto answer = f.solve(start);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(answer.code, 0);
  const auto& x = answer.information.sfind("x").d();
  ASSERT_EQ(x.size(), 400u);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], 0.5, 1e-6) << i;
}

// A solve whose deadline has passed, or that begins once an interrupt is
// noted, gives no point, though the solver would find one: it is never
// run to its end.
TEST(IpoptEngine, ASolvePastItsDeadlineOrAfterAnInterruptGivesNoPoint) {
  const std::string small = "Variables x, obj; x.lo = -1; x.up = 1; Equations e;\n"
                            "e.. obj =e= sqr(x - 0.5);\nModel m /all/; Solve m using nlp minimizing obj;";
  for (const std::string& text : {small, chain_text(400)}) {
    solve_fixture f(text);
    const std::vector<double> start(f.m->number_of_variables(), 0.0);
    ASSERT_EQ(f.solve(start).code, 0);
    auto const expect_no_point = [](const zeph::ie_return_type& answer) {
      EXPECT_EQ(answer.code, 1);
      EXPECT_TRUE(answer.information.sfind("x").empty());
    };
    expect_no_point(f.solve(start, 1e-9));
    zeph_hcs::hcs_catch_standard_signals("engine.tim", "engine");
    std::raise(SIGINT);
    ASSERT_TRUE(zeph_hcs::interrupt_noted());
    expect_no_point(f.solve(start));
    zeph_hcs::hcs_catch_standard_signals("engine.tim", "engine");
    ASSERT_EQ(f.solve(start).code, 0);
  }
}

// A request's processor-time cap holds where the solve runs in a copy of
// the process; a small solve, in the process, is bounded by its iterations
// only: the processor time a process is charged grows with the load where
// processors are shared, and a cut-short solve would change the search's
// course on a busy machine.
TEST(IpoptEngine, OnlyASolveInACopyIsCutByItsProcessorTimeCap) {
  const std::string small = "Variables x, obj; x.lo = -1; x.up = 1; Equations e;\n"
                            "e.. obj =e= sqr(x - 0.5);\nModel m /all/; Solve m using nlp minimizing obj;";
  for (auto const& [text, cut] : {std::pair{small, false}, {chain_text(400), true}}) {
    solve_fixture f(text);
    zeph_im::ipopt_engine engine(f.handle);
    engine.create_nlp();
    zeph::control_data request = solve_request(std::vector<double>(f.m->number_of_variables(), 0.0));
    request.set("maxtimecpu", zeph::basic_alltype(1e-9));
    zeph::ie_return_type const answer = engine.infer(request);
    EXPECT_EQ(answer.code, cut ? 1 : 0) << f.m->number_of_variables() << " variables";
    EXPECT_EQ(answer.information.sfind("x").empty(), cut);
  }
}

// A large solve with no memory left of the budget gives no point and
// leaves the budget reached for the search, until the next problem's.
TEST(IpoptEngine, ALargeSolveWithNoMemoryLeftReachesTheMemoryBudget) {
  solve_fixture f(chain_text(400));
  const std::vector<double> start(f.m->number_of_variables(), 0.0);
  zeph_hcs::hcs_parameters params;
  params.memory_budget_mb = zeph_hcs::resident_mb() + 1024;
  zeph_hcs::release_freed_memory();
  ASSERT_FALSE(zeph_hcs::memory_budget_reached(params));
  zeph_im::ipopt_engine engine(f.handle);
  zeph::control_data request = solve_request(start);
  request.set("maxmemory", zeph::basic_alltype(0.0));
  const auto answer = engine.infer(request);
  EXPECT_EQ(answer.code, 1);
  EXPECT_EQ(answer.state, "no local optimum found (memory limit)");
  EXPECT_TRUE(answer.information.sfind("x").empty());
  EXPECT_TRUE(zeph_hcs::memory_budget_reached(params));
  zeph_hcs::release_freed_memory();
  EXPECT_FALSE(zeph_hcs::memory_budget_reached(params));
  request.set("maxmemory", zeph::basic_alltype(1024.0));
  EXPECT_EQ(engine.infer(request).code, 0);
  EXPECT_FALSE(zeph_hcs::memory_budget_reached(params));
}

TEST(IpoptEngine, InfeasibleProblemGivesNoPointAndBadRequestsRaise) {
  solve_fixture f("Variables x, obj; x.lo = 0; x.up = 10; Equations e, c1, c2;\n"
                  "e.. obj =e= sqr(x); c1.. x =g= 2; c2.. sqr(x) =l= 1;\n"
                  "Model m /all/; Solve m using nlp minimizing obj;");
  testing::internal::CaptureStdout();
  const auto answer = f.solve({5.0});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(answer.code, 0);
  EXPECT_TRUE(answer.information.sfind("x").empty());

  zeph_im::ipopt_engine engine(f.handle);
  zeph::control_data cd;
  cd.service("solve");
  try {
    engine.infer(cd);
    ADD_FAILURE() << "missing x_start accepted";
  } catch (const zeph::api_exception& e) {
    EXPECT_EQ(e.type(), zeph::api_missing_parameter);
  }
  cd.set("x_start", zeph::basic_alltype(std::vector<double>{}));
  EXPECT_THROW(engine.infer(cd), zeph::api_exception);
  cd.service("optimize");
  EXPECT_THROW(engine.infer(cd), zeph::inference_engine_exception);
}

}  // namespace
