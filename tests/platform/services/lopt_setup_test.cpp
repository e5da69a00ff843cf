// The local optimizer set-up of a problem: fixed by setting_61, else asked
// once of the registered chooser engine, else exact second derivatives; a
// chooser that fails leaves exact second derivatives too.

#include <gtest/gtest.h>

#include <memory>

#include "api/exceptions.hpp"
#include "platform/services/hcs_plugins.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"

namespace {

using toolkit_test::loaded_problem;

// Runs the local optimizer on a small two-variable problem and reads back the set-up its session
// recorded: 0 before the first run, then 1 or 2. The fixture registers a fake chooser and counts
// its creations, so the tests see both the recorded set-up and whether a chooser was consulted.
// The minimum, x1 = 1 and x2 = -0.5, leaves e2 slack (0.5 against 3).
char const* const problem =
    "Variables x1, x2, objvar;\nEquations e1, e2;\n"
    "e1.. objvar =E= sqr(x1 - 1) + sqr(x2 + 0.5);\ne2.. x1 + x2 =L= 3;\n"
    "x1.lo = -5; x1.up = 5; x2.lo = -5; x2.up = 5;\nModel m / all /;\nSolve m using NLP minimizing objvar;\n";

// Answers "choose" with a fixed choice, or throws as a chooser whose probe
// fails does.
struct fixed_chooser : zeph::inference_engine {
  fixed_chooser(gptr<zeph::work_node> const& node, int answer) : inference_engine(node, "fixed"), answer(answer) {}
  zeph::ie_return_type infer(zeph::control_data const& data) override {
    EXPECT_TRUE(data.check_service("choose"));
    if (answer < 0) throw zeph::api_exception(zeph::api_engine_error, "probe failed");
    zeph::ie_return_type r;
    r.set_information("choice", zeph::basic_alltype(answer), false);
    return r;
  }
  int answer;
};

struct lopt_setup : ::testing::Test {
  int calls = 0;
  int answer = 2;
  void SetUp() override {
    // The factory reads answer each time it runs, so a test may change it after SetUp. It also
    // captures this, so TearDown has to clear the registration before the fixture is destroyed.
    zeph_hcs::register_engine(zeph_hcs::lopt_chooser_engine, [this](gptr<zeph::work_node> const& node) {
      ++calls;
      return std::make_unique<fixed_chooser>(node, answer);
    });
  }
  void TearDown() override { zeph_hcs::register_engine(zeph_hcs::lopt_chooser_engine, nullptr); }

  static int chosen(loaded_problem& p) { return zeph_hcs::problem_session::of(&*p.db).steps.lopt_setup; }
};

TEST_F(lopt_setup, chooser_is_asked_once_per_problem) {
  // The second run within a round must not ask again, while a newly loaded problem must: calls is
  // 1 after round 0 and 2 after round 1.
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

TEST_F(lopt_setup, unknown_answers_failures_and_no_chooser_give_exact_hessians) {
  for (int odd : {7, -1}) {
    answer = odd;
    loaded_problem p(problem);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(zeph_hcs::local_optimization(p.params, p.node));
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(chosen(p), 1);
    // 7 falls back silently and -1 prints the failure line, so err is empty exactly for the
    // positive answer.
    EXPECT_EQ(err.empty(), odd > 0) << err;
    if (odd < 0) {
      EXPECT_EQ(err, "Locopt Chooser failed (probe failed); local optimization uses exact second derivatives\n");
    }
  }
  zeph_hcs::register_engine(zeph_hcs::lopt_chooser_engine, nullptr);
  loaded_problem p(problem);
  EXPECT_TRUE(zeph_hcs::local_optimization(p.params, p.node));
  EXPECT_EQ(chosen(p), 1);
  // One call for each odd answer; the third problem, loaded after the chooser was unregistered,
  // adds none.
  EXPECT_EQ(calls, 2);
}

}  // namespace
