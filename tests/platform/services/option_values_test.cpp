// The values of both programs' value options: accepted in full and in range,
// or refused with one line naming the option and what it takes, the field
// left as it was.

#include "platform/services/option_values.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct text_case {
  char const* text;
  bool accepted;
  double value;  // the field after reading (7 when refused)
};

// Reads each case's text into a field holding 7 with read, which refuses
// with the line "Option OPTION needs WANTED, not "TEXT"".
template <class Field>
void expect_reads(std::vector<text_case> const& cases, std::string const& option, std::string const& wanted,
                  std::function<bool(std::string const&, Field&)> const& read) {
  for (text_case const& c : cases) {
    Field field = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(read(c.text, field), c.accepted) << option << " " << c.text;
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_cast<double>(field), c.value) << option << " " << c.text;
    EXPECT_EQ(err, c.accepted ? "" : "Option " + option + " needs " + wanted + ", not \"" + c.text + "\"\n");
  }
}

TEST(OptionValues, GapValuesAreFiniteNumbersAtLeastZero) {
  expect_reads<double>({{"0", true, 0.0},
                        {"1e-3", true, 1e-3},
                        {" 0.25 ", true, 0.25},
                        {"-1", false, 7},
                        {"x", false, 7},
                        {"1e-3x", false, 7},
                        {"nan", false, 7},
                        {"inf", false, 7},
                        {"", false, 7}},
                       "-rel_gap", "a number >= 0", [](std::string const& text, double& field) {
                         return zeph_hcs::read_nonnegative_option("-rel_gap", text, field);
                       });
}

TEST(OptionValues, IntegersWithinTheirRange) {
  // -cp takes 0 to 4.
  expect_reads<long long>({{"3", true, 3},
                           {" 4 ", true, 4},
                           {"0", true, 0},
                           {"9", false, 7},
                           {"-1", false, 7},
                           {"2x", false, 7},
                           {"x", false, 7},
                           {"", false, 7},
                           {"1.5", false, 7},
                           {"99999999999999999999", false, 7}},
                          "-cp", "an integer from 0 to 4", [](std::string const& text, long long& field) {
                            return zeph_hcs::read_integer_option("-cp", text, 0, 4, field);
                          });
}

// 0 and every value past the longest limit or budget mean none.
TEST(OptionValues, SecondsAndMegabytes) {
  expect_reads<double>({{"0.5", true, 0.5},
                        {"2", true, 2},
                        {"0", true, 0},
                        {"inf", true, 0},
                        {"1e10", true, 0},
                        {"-5", false, 7},
                        {"abc", false, 7},
                        {"nan", false, 7},
                        {"2.5x", false, 7},
                        {"", false, 7}},
                       "-t", "a number of seconds >= 0 (0 or inf: no limit)",
                       [](std::string const& text, double& field) {
                         return zeph_hcs::read_seconds_option("-t", text, field);
                       });
  expect_reads<std::size_t>({{"1000", true, 1000},
                             {"0.5", true, 1},
                             {"0", true, 0},
                             {"inf", true, 0},
                             {"1e15", true, 0},
                             {"-1", false, 7},
                             {"x", false, 7},
                             {"nan", false, 7}},
                            "-m", "a number of MB >= 0 (0 or inf: no budget)",
                            [](std::string const& text, std::size_t& field) {
                              return zeph_hcs::read_megabytes_option("-m", text, field);
                            });
}

}  // namespace
