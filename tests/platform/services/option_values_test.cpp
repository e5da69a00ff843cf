// The values of both programs' value options: accepted in full and in range,
// or refused with a line naming the option and the field left as it was.

#include "platform/services/option_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OptionValues, GapValuesAreFiniteNumbersAtLeastZero) {
  struct text_case {
    char const* text;
    bool accepted;
    double value;
  };
  std::vector<text_case> const cases{
      {"0", true, 0.0},       {"1e-3", true, 1e-3}, {" 0.25 ", true, 0.25}, {"-1", false, 7.0},
      {"x", false, 7.0},      {"1e-3x", false, 7.0}, {"nan", false, 7.0},   {"inf", false, 7.0},
      {"", false, 7.0},
  };
  for (text_case const& c : cases) {
    double field = 7.0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(zeph_hcs::read_nonnegative_option("-rel_gap", c.text, field), c.accepted) << c.text;
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(field, c.value) << c.text;
    if (c.accepted)
      EXPECT_EQ(err, "") << c.text;
    else
      EXPECT_EQ(err, std::string("Option -rel_gap needs a number >= 0, not \"") + c.text + "\"\n");
  }
}

TEST(OptionValues, IntegersSecondsAndMegabytes) {
  struct text_case {
    char const* text;
    bool accepted;
    double value;  // the field after reading (7 when refused)
  };
  // -cp takes 0 to 4.
  std::vector<text_case> const integers{
      {"3", true, 3},  {" 4 ", true, 4}, {"0", true, 0},    {"9", false, 7},  {"-1", false, 7},
      {"2x", false, 7}, {"x", false, 7}, {"", false, 7},    {"1.5", false, 7},
      {"99999999999999999999", false, 7},
  };
  for (text_case const& c : integers) {
    long long field = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(zeph_hcs::read_integer_option("-cp", c.text, 0, 4, field), c.accepted) << c.text;
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(field, c.value) << c.text;
    EXPECT_EQ(err, c.accepted ? "" : std::string("Option -cp needs an integer from 0 to 4, not \"") + c.text + "\"\n");
  }
  // 0 and every value past the longest limit mean no limit.
  std::vector<text_case> const seconds{
      {"0.5", true, 0.5}, {"2", true, 2},     {"0", true, 0},      {"inf", true, 0},   {"1e10", true, 0},
      {"-5", false, 7},   {"abc", false, 7},  {"nan", false, 7},   {"2.5x", false, 7}, {"", false, 7},
  };
  for (text_case const& c : seconds) {
    double field = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(zeph_hcs::read_seconds_option("-t", c.text, field), c.accepted) << c.text;
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(field, c.value) << c.text;
    EXPECT_EQ(err.rfind("Option -t needs", 0) == 0, !c.accepted) << c.text << ": " << err;
  }
  std::vector<text_case> const megabytes{
      {"1000", true, 1000}, {"0.5", true, 1}, {"0", true, 0},  {"inf", true, 0},
      {"1e15", true, 0},    {"-1", false, 7}, {"x", false, 7}, {"nan", false, 7},
  };
  for (text_case const& c : megabytes) {
    std::size_t field = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(zeph_hcs::read_megabytes_option("-m", c.text, field), c.accepted) << c.text;
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_cast<double>(field), c.value) << c.text;
    EXPECT_EQ(err.rfind("Option -m needs", 0) == 0, !c.accepted) << c.text << ": " << err;
  }
}

}  // namespace
