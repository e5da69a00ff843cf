// The local optimizer set-up of a problem: fixed by setting_61, else asked
// once of the installed chooser, else exact second derivatives.

#include <gtest/gtest.h>

#include "tests/platform/services/toolkit_fixture.hpp"

namespace {

using toolkit_test::loaded_problem;

char const* const problem =
    "Variables x1, x2, objvar;\nEquations e1, e2;\n"
    "e1.. objvar =E= sqr(x1 - 1) + sqr(x2 + 0.5);\ne2.. x1 + x2 =L= 3;\n"
    "x1.lo = -5; x1.up = 5; x2.lo = -5; x2.up = 5;\nModel m / all /;\nSolve m using NLP minimizing objvar;\n";

struct lopt_setup : ::testing::Test {
  int calls = 0;
  int answer = 2;
  void SetUp() override {
    zeph_hcs::install_lopt_setup_chooser([this](zeph_hcs::hcs_parameters const&, gptr<zeph::work_node>&) {
      ++calls;
      return answer;
    });
  }
  void TearDown() override { zeph_hcs::install_lopt_setup_chooser({}); }

  static int chosen(loaded_problem& p) { return zeph_hcs::problem_session::of(&*p.db).steps.lopt_setup; }
};

TEST_F(lopt_setup, chooser_is_asked_once_per_problem) {
  for (int round = 0; round < 2; ++round) {
    loaded_problem p(problem);
    EXPECT_EQ(chosen(p), 0);
    zeph_hcs::local_optimization(p.params, p.node);
    zeph_hcs::local_optimization(p.params, p.node);
    EXPECT_EQ(chosen(p), 2);
    EXPECT_EQ(calls, round + 1);
  }
}

TEST_F(lopt_setup, option_fixes_the_set_up) {
  for (int fixed : {1, 2}) {
    loaded_problem p(problem);
    p.params.setting_61 = fixed;
    EXPECT_TRUE(zeph_hcs::local_optimization(p.params, p.node));
    EXPECT_EQ(chosen(p), fixed);
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(lopt_setup, unknown_answers_and_no_chooser_give_exact_hessians) {
  answer = 7;
  {
    loaded_problem p(problem);
    EXPECT_TRUE(zeph_hcs::local_optimization(p.params, p.node));
    EXPECT_EQ(chosen(p), 1);
  }
  zeph_hcs::install_lopt_setup_chooser({});
  loaded_problem p(problem);
  EXPECT_TRUE(zeph_hcs::local_optimization(p.params, p.node));
  EXPECT_EQ(chosen(p), 1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
