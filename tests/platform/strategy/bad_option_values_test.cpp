// A value an option does not take refuses the whole command line, in both
// programs: exit status 1, a line on the error stream naming the option and
// the value, the usage text, and no file solved.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

using ::testing::HasSubstr;

// Every case pairs a program with one option and one unacceptable value, and a single
// parameterised test runs that program as a child process and judges it from outside by its exit
// status, its two output streams and the files left behind. bad_values() builds the list,
// INSTANTIATE_TEST_SUITE_P turns each entry into a test of its own, and case_name() labels it. The
// cases share no state, so one can be run alone.
std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";
std::string const zephos = ZEPH_BINARY_DIR "/zephos/zephos";

struct bad_value {
  std::string program;
  std::string option, value;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter of a failing case; without it the struct would be printed as raw bytes.
void PrintTo(bad_value const& c, std::ostream* os) { *os << c.program << " " << c.option << " " << c.value; }

// The first loop crosses 11 option-value pairs with both programs, giving indices 0 to 21; it
// takes the program from the outer loop and ignores the field in the inner table. The 14 entries
// for one program follow as 22 to 35. Test names contain the index, so inserting an entry renames
// those after it.
std::vector<bad_value> bad_values() {
  std::vector<bad_value> cases;
  // The options both programs read alike.
  for (std::string const& program : {quistor, zephos})
    for (bad_value const& c : std::vector<bad_value>{{"", "-t", "-5"},
                                                     {"", "-t", "abc"},
                                                     {"", "-t", "nan"},
                                                     {"", "-t", "2.5x"},
                                                     {"", "-m", "-1"},
                                                     {"", "-m", "lots"},
                                                     {"", "-m", "nan"},
                                                     {"", "-rel_gap", "-1"},
                                                     {"", "-relgap", "x"},
                                                     {"", "-abs_gap", "inf"},
                                                     {"", "-absgap", "nan"}})
      cases.push_back({program, c.option, c.value});
  // The value 4294967296 is 2^32, one more than a 32-bit unsigned integer can hold, so it tests
  // overflow rather than spelling.
  for (bad_value const& c : std::vector<bad_value>{{quistor, "-cp", "9"},
                                                   {quistor, "-cp", "-1"},
                                                   {quistor, "-cp", "2x"},
                                                   {quistor, "-cent_form_order", "7"},
                                                   {quistor, "-cent_form_order", "0"},
                                                   {quistor, "-geval_mode", "3"},
                                                   {quistor, "-heval_mode", "2"},
                                                   {quistor, "-heval_mode", ""},
                                                   {zephos, "-k", "-1"},
                                                   {zephos, "-k", "abc"},
                                                   {zephos, "-k", "4294967296"},
                                                   {zephos, "-passes", "-3"},
                                                   {zephos, "-passes", "12x"},
                                                   {zephos, "-choice", "widest"}})
    cases.push_back(c);
  return cases;
}

class BadOptionValues : public zeph_test::scratch_folder, public ::testing::WithParamInterface<bad_value> {};

TEST_P(BadOptionValues, RefuseTheCommandLineNamingTheOption) {
  bad_value const& c = GetParam();
  // The input is a real problem file, so a run that ignored the bad option would have something to
  // solve, and the checks for no report would notice.
  std::filesystem::copy_file(ZEPH_SOURCE_DIR "/tests/quistor/problems/corner.gms", "corner.gms");
  zeph_test::process_result const r = zeph_test::run_process(c.program, {c.option, c.value, "corner.gms"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Option " + c.option + " needs ")) << r.err;
  // The closing quote and line end pin the whole value: for 2.5x, a message quoting only 2.5
  // fails.
  EXPECT_THAT(r.err, HasSubstr("not \"" + c.value + "\"\n")) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Usage: "));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Solution report")));
  EXPECT_FALSE(std::filesystem::exists("corner.res"));
}

// Test names may hold only letters, digits and underscores, so the option and value, with their
// dashes and dots, stay out; the index keeps names unique, as in quistor_0 and zephos_11.
std::string case_name(::testing::TestParamInfo<bad_value> const& info) {
  return (info.param.program == quistor ? "quistor_" : "zephos_") + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, BadOptionValues, ::testing::ValuesIn(bad_values()), case_name);

}  // namespace
