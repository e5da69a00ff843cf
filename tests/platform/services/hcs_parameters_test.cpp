// The toolkit's parameter record: its defaults, and the two programs' names
// for the same fields.

#include <gtest/gtest.h>

#include <ctime>

#include "platform/services/hcs_parameters.hpp"

using zeph_hcs::hcs_parameters;

// Checks a freshly built record against its expected defaults, then writes fields through one name
// and reads them back through another, so a name that stopped sharing its field's storage would
// fail.
TEST(HcsParameters, DefaultsOfTheStepSwitchesAndTheFieldsBothProgramsRead) {
  // Read before the record is built, so its start time cannot be earlier; equality is allowed
  // because both may fall in the same second.
  std::time_t const before = std::time(nullptr);
  hcs_parameters const p;
  for (std::size_t i = 0; i < hcs_parameters::n_toolkit_steps; ++i)
    EXPECT_EQ(p.toolkit_steps[i], i >= 11 && i <= 14) << "step " << i;
  EXPECT_TRUE(p.use_hooks);
  EXPECT_EQ(p.box_criteria, (hcs_parameters::_choose_box{{"logvol", 15}}));
  EXPECT_TRUE(p.just_this);
  EXPECT_FALSE(p.relaxation_kills);
  EXPECT_EQ(p.hcs_mode_a, 2);
  EXPECT_EQ(p.hcs_mode_b, 0);
  EXPECT_EQ(p.hcs_count_c, 1);
  EXPECT_EQ(p.hcs_mode_d, 3);
  EXPECT_EQ(p.time_limit, 600);
  EXPECT_GE(p.start_time, before);
  EXPECT_EQ(p.setting_58.size(), 9u);
}

TEST(HcsParameters, OneStorageUnderBothNames) {
  hcs_parameters p;
  p.toolkit_steps[hcs_parameters::setting_01] = true;
  EXPECT_TRUE(p.toolkit_steps[0]);
  EXPECT_EQ(hcs_parameters::verbose_checks, 5u);
  EXPECT_EQ(hcs_parameters::verbose_box_choice, 11u);
  EXPECT_EQ(hcs_parameters::setting_24, 23u);
  // Both writes reverse the defaults, so the reads below cannot pass on untouched fields.
  p.focus_just_this() = false;
  p.focus_relaxation_kills() = true;
  EXPECT_FALSE(p.just_this);
  EXPECT_TRUE(p.relaxation_kills);
  p.setting_54() = 7;
  p.setting_55() = 8;
  p.setting_56() = 9;
  p.setting_63() = 10;
  // 7 + 8 + 9 + 10 = 34, where the defaults would give 2 + 0 + 1 + 3 = 6.
  EXPECT_EQ(p.hcs_mode_a + p.hcs_mode_b + p.hcs_count_c + p.hcs_mode_d, 34);
  hcs_parameters const copy(p);
  EXPECT_TRUE(copy.toolkit_steps[0]);
  EXPECT_EQ(copy.hcs_mode_d, 10);
}
