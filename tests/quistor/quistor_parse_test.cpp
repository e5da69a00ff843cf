// Reading the command line into the parameter record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quistor/quistor_parse.hpp"

namespace {

// Feeds made-up argument lists to zeph_quistor_parse within the test process and checks its return
// value, the parameter record, the file list and the text on stdout. parse gathers these four in
// one parsed, and parse_accepted adds a problem file and expects the line to be taken. Every call
// starts from a new record, so a field that no option touched still has its default.
struct parsed {
  int result;
  strategy_parameters params;
  std::vector<std::string> files;
  std::string out;
};

parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quistor");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so they are taken only after the insert above,
  // which may move those strings; args must stay unchanged until the call is over.
  for (std::string& a : args) argv.push_back(a.data());
  parsed p{};
  ::testing::internal::CaptureStdout();
  p.result = zeph_quistor_parse(static_cast<int>(argv.size()), argv.data(), p.params, p.files);
  // Ends the capture begun above; gtest allows only one stdout capture at a time, so the next
  // parse depends on this.
  p.out = ::testing::internal::GetCapturedStdout();
  return p;
}

// Parses args followed by a problem file: a line that must be accepted.
parsed parse_accepted(std::vector<std::string> args) {
  args.push_back("p.gms");
  parsed p = parse(args);
  // args lacks the program name, which parse adds to its own copy: {"-cp", "4", "-cp", "2"} plus
  // the file gives 5, also the index of p.gms in argv.
  EXPECT_EQ(p.result, static_cast<int>(args.size()));
  return p;
}

struct int_option_case {
  std::vector<std::string> args;
  // Each row sets one of the two member pointers and leaves the other null; the test reads through
  // strat_field whenever eval_field is null, so a row needs one of them.
  int strategy_parameters::eval_settings::*eval_field;
  int strategy_parameters::strat_settings::*strat_field;
  int expected;
};

TEST(QuistorParse, IntegerOptionsStoreTheirValueTheLastOneWinning) {
  using E = strategy_parameters::eval_settings;
  using S = strategy_parameters::strat_settings;
  std::vector<int_option_case> const cases{
      {{"-cent_form_order", "  3"}, &E::ho_cf, nullptr, 3},
      {{"-cent_form_order", "2"}, &E::ho_cf, nullptr, 2},
      {{"-heval_mode", "1"}, &E::heval_mode, nullptr, 1},
      {{"-geval_mode", "2", "-geval_mode", "0"}, &E::geval_mode, nullptr, 0},
      {{"-cp", "4", "-cp", "2"}, nullptr, &S::cp, 2},
  };
  for (int_option_case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    parsed const p = parse_accepted(c.args);
    int const value = c.eval_field ? p.params.eval.*c.eval_field : p.params.strat.*c.strat_field;
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(p.out, "");
  }
}

// The time limit: any non-negative number of seconds, fractions kept (0.3 is
// not 0, which would mean no limit), a huge one meaning no limit at all.
TEST(QuistorParse, TimeLimitTakesAnyNonNegativeNumberOfSeconds) {
  struct time_case {
    std::vector<std::string> args;
    double expected;
  };
  std::vector<time_case> const cases{
      {{"-t", "0"}, 0},     {{"-t", "7"}, 7},     {{"-t", "0.3"}, 0.3},
      {{"-t", "1e99"}, 0},  {{"-t", "1e9"}, 1e9}, {{"-t", "inf"}, 0},
  };
  for (time_case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(parse_accepted(c.args).params.strat.time_limit, c.expected);
  }
}

// Both spellings of each gap option set the same field.
TEST(QuistorParse, GapOptionsInBothSpellings) {
  parsed const underscored = parse_accepted({"-rel_gap", "0.5", "-abs_gap", "0.25"});
  parsed const joined = parse_accepted({"-relgap", "0.5", "-absgap", "0.25"});
  for (parsed const* p : {&underscored, &joined}) {
    EXPECT_EQ(p->params.strat.gap.relative, 0.5);
    EXPECT_EQ(p->params.strat.gap.absolute, 0.25);
  }
}

TEST(QuistorParse, SwitchesSetAndClearTheirFlagsTheLastOneWinning) {
  parsed const p =
      parse({"+grad_hev_prod", "-mainloop", "-solreport", "+locopt", "--", "-locopt", "-linrel", "a.gms", "b.gms"});
  // Nine words follow the program name, "--" included; the switches after "--" still count, as
  // -linrel clears a flag that is on by default.
  EXPECT_EQ(p.result, 9);
  EXPECT_TRUE(p.params.eval.grad_hev_prod);
  EXPECT_FALSE(p.params.mainloop);
  EXPECT_FALSE(p.params.solreport);
  EXPECT_FALSE(p.params.strat.locopt);
  EXPECT_FALSE(p.params.strat.linrel);
  EXPECT_EQ(p.files, (std::vector<std::string>{"a.gms", "b.gms"}));
}

TEST(QuistorParse, DefaultsOfTheProgramPart) {
  // Built without the parser, so the values come from the type itself.
  strategy_parameters const p;
  EXPECT_TRUE(p.mainloop);
  EXPECT_TRUE(p.solreport);
  EXPECT_EQ(p.eval.ho_cf, 1);
  EXPECT_EQ(p.eval.geval_mode, 0);
  EXPECT_FALSE(p.eval.grad_hev_prod);
  EXPECT_EQ(p.eval.heval_mode, 0);
  EXPECT_EQ(p.strat.cp, 0);
  EXPECT_FALSE(p.strat.locopt);
  EXPECT_TRUE(p.strat.linrel);
  EXPECT_EQ(p.strat.time_limit, 600);
}

TEST(QuistorParse, RefusedOrFilelessLinesPrintTheUsage) {
  parsed const unknown = parse({"+verbose", "p.gms"});
  EXPECT_EQ(unknown.result, 0);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(unknown.out.rfind("QUISTOR Version ZEPHOS_VERSION \n", 0), 0u);
  parsed const no_file = parse({"-cp", "3"});
  // The usage text is the same in both cases; only the result tells a missing file from a refused
  // option.
  EXPECT_NE(no_file.result, 0);
  EXPECT_EQ(no_file.out, unknown.out);
  EXPECT_EQ(no_file.params.strat.cp, 3);
}

}  // namespace
