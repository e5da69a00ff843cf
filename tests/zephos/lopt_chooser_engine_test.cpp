// The local optimization step with the chooser registered as zephos
// registers it: the set-up it runs with is the one the chooser recommends
// when asked directly, and the toolkit's exclusions reach the chooser.

#include <gtest/gtest.h>

#include <vector>

#include "engines/parvane/locopt_chooser.hpp"
#include "platform/services/hcs_plugins.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"
#include "zephos/engine_registration.hpp"

namespace {

using toolkit_test::loaded_problem;

int recommended(char const* text) {
  loaded_problem p(text);
  zeph_im::locopt_chooser chooser(p.node);
  chooser.get_structure_info();
  zeph::control_data request;
  request.service("choose");
  zeph::ie_return_type const answer = chooser.infer(request);
  return answer.code == 0 && answer.information.sfind("choice").nn() == 2 ? 2 : 1;
}

int set_up_used(char const* text, std::vector<bool> const& excluded) {
  loaded_problem p(text);
  p.params.setting_58 = excluded;
  zeph_hcs::local_optimization(p.params, p.node);
  return zeph_hcs::problem_session::of(&*p.db).steps.lopt_setup;
}

TEST(lopt_chooser_engine, local_optimization_runs_with_the_chosen_set_up) {
  register_zephos_engines();
  // Every set-up but 2 excluded: only a chooser that is asked answers 2.
  std::vector<bool> only2(9, true);
  only2[2] = false;
  EXPECT_EQ(set_up_used(toolkit_test::inequality, only2), 2);
  EXPECT_EQ(set_up_used(toolkit_test::inequality, std::vector<bool>(9, false)), recommended(toolkit_test::inequality));

  zeph_hcs::register_engine(zeph_hcs::lopt_chooser_engine, nullptr);
  EXPECT_EQ(set_up_used(toolkit_test::inequality, only2), 1);
}

}  // namespace
