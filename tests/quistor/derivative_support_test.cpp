// Settling the derivative evaluators of a problem: a refused gradient mode
// gives way to one that can differentiate the objective, a Hessian is kept
// only for smooth objectives, and one line says what changed.

#include "quistor/derivative_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/quistor/qix_fixture.hpp"

namespace {

using zeph_im::testing::problem;
using zeph_im::testing::qix_problem;
using settings = strategy_parameters::eval_settings;

struct settle_case {
  char const* objective;
  settings requested;
  settings expected;
  bool warned;
};

settings with(int geval, int heval, int ho_cf, bool hev_prod, bool gradient = true, bool hessian = true) {
  settings s;
  s.geval_mode = geval;
  s.heval_mode = heval;
  s.ho_cf = ho_cf;
  s.grad_hev_prod = hev_prod;
  s.gradient = gradient;
  s.hessian = hessian;
  return s;
}

TEST(SupportedSettings, ReplaceOrDropWhatTheEvaluatorsRefuse) {
  settle_case const cases[] = {
      // Smooth kinds every evaluator takes: nothing changes.
      {"sqr(x - 0.5) + exp(y)", with(0, 0, 3, true), with(0, 0, 3, true), false},
      // A non-integer power: the forward gradient gives way, the Hessian stays.
      {"x**0.5 + sqr(y)", with(0, 0, 2, false), with(1, 0, 2, false), true},
      {"arctan(x) + sqr(y)", with(0, 1, 1, false), with(1, 1, 1, false), true},
      // Non-smooth kinds: no Hessian in any mode, and what needs one goes.
      {"abs(x - 0.3) + sqr(y)", with(0, 0, 3, true), with(1, 0, 1, false, true, false), true},
      {"max(x, y) + sqr(y)", with(2, 1, 2, false), with(2, 1, 1, false, true, false), true},
      {"min(x, y)", with(1, 0, 1, false), with(1, 0, 1, false, true, false), true},
  };
  for (settle_case const& c : cases) {
    SCOPED_TRACE(c.objective);
    qix_problem p(problem(std::string("Variables x, y, obj; x.lo = 0.25; x.up = 2; y.lo = -1; y.up = 1;\n"
                                      "Equations e0; e0.. obj =e= ") +
                          c.objective + ";"));
    std::ostringstream warnings;
    settings const s = supported_settings(*p.engine, c.requested, warnings);
    EXPECT_EQ(s.geval_mode, c.expected.geval_mode);
    EXPECT_EQ(s.heval_mode, c.expected.heval_mode);
    EXPECT_EQ(s.ho_cf, c.expected.ho_cf);
    EXPECT_EQ(s.grad_hev_prod, c.expected.grad_hev_prod);
    EXPECT_EQ(s.gradient, c.expected.gradient);
    EXPECT_EQ(s.hessian, c.expected.hessian);
    if (c.warned)
      EXPECT_THAT(warnings.str(), ::testing::MatchesRegex("Warning: the objective cannot be differentiated as asked: "
                                                          "[^\n]*\\.\n"));
    else
      EXPECT_EQ(warnings.str(), "");
  }
}

// A kind that no evaluator takes, in the objective and in its Karush-John
// rows, leaves the boxes without gradients and Hessians.
TEST(SupportedSettings, NoEvaluatorMeansNoDerivatives) {
  qix_problem p(problem("Variables x, obj; x.lo = 0; x.up = 1; Equations e0; e0.. obj =e= sqr(x) + x;"),
                [](zeph::model& m) {
                  for (unsigned k = 0; k < m.number_of_nodes(); ++k)
                    if (m.node(k).function_type == zeph::EXPRINFO_SQUARE) m.node(k).function_type = zeph::EXPRINFO_POLY;
                  for (auto const& c : m.constraints())
                    if (c->is(zeph::ex_kj_derivative)) m.node(c->node_num).function_type = zeph::EXPRINFO_POLY;
                });
  std::ostringstream warnings;
  settings const s = supported_settings(*p.engine, with(0, 0, 2, true), warnings);
  EXPECT_FALSE(s.gradient);
  EXPECT_FALSE(s.hessian);
  EXPECT_EQ(s.ho_cf, 1);
  EXPECT_FALSE(s.grad_hev_prod);
  EXPECT_THAT(warnings.str(), ::testing::HasSubstr("boxes processed without gradients"));
}

}  // namespace
