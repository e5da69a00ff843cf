// The per-file frame: names derived from a path, and a file that fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/problem_session.hpp"
#include "quistor/per_file_driver.hpp"

namespace {

TEST(ProblemBaseName, DropsTheFolderAndTheLastExtension) {
  std::pair<char const*, char const*> const cases[] = {
      {"dir/sub.dir/prob", "prob"}, {"./prob.2.dag", "prob.2"}, {"dir/.dag", ""},
      {"prob.gms", "prob"},         {"prob", "prob"},           {"/a.b/c", "c"},
  };
  for (auto const& [path, base] : cases) EXPECT_EQ(problem_base_name(path), base) << path;
}

// A file that fails in the middle of its search still releases its
// problem, so that nothing of it is left for the next file. (No gradient
// mode 7 exists: the engine refuses it at the first box.)
TEST(SolveProblemFile, AFileFailingInItsSearchIsReportedAndReleased) {
  std::string const path = ZEPH_SOURCE_DIR "/tests/quistor/problems/corner.gms";
  strategy_parameters params;
  params.eval.geval_mode = 7;
  std::size_t const open_before = zeph_hcs::problem_session::open_count();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  solve_problem_file(params, path);
  std::string const err = ::testing::internal::GetCapturedStderr();
  std::string const out = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, ::testing::HasSubstr("Strategy parameters: "));
  EXPECT_EQ(err, "File " + path + ": inference engine-exception caught: ZEPH-QUISTOR_EVAL: obj_fgeval: invalid evaluation mode!\n");
  EXPECT_EQ(zeph_hcs::problem_session::open_count(), open_before);
}

// A file whose objective the chosen evaluators cannot differentiate runs
// with others, and the next file starts from the options as given.
TEST(SolveProblemFile, FallbackSettingsLastOneFile) {
  std::string const path = ZEPH_SOURCE_DIR "/tests/quistor/problems/abs_objective.gms";
  strategy_parameters params;
  params.eval.ho_cf = 3;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  solve_problem_file(params, path);
  std::string const err = ::testing::internal::GetCapturedStderr();
  std::string const out = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(err, ::testing::StartsWith("Warning: the objective cannot be differentiated as asked: "));
  // The kink at the minimum keeps a box at the gap's edge: the search ends
  // complete or within the gap, depending on which comes first.
  EXPECT_THAT(out, ::testing::ContainsRegex("Search: (complete|ended, enclosure within the requested gap)"));
  EXPECT_EQ(params.eval.geval_mode, 0);
  EXPECT_EQ(params.eval.ho_cf, 3);
  EXPECT_TRUE(params.eval.gradient);
  EXPECT_TRUE(params.eval.hessian);
}

}  // namespace
