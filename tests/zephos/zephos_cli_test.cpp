// The zephos program as a user meets it: command line, usage text, base
// names, several files in one run, and the report file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"
#include "platform/strategy/problem_files.hpp"
#include "zephos/simple_strategy.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using zeph_test::run_process;

// Tests of whole runs start this binary as a separate process and judge it by exit status, output
// streams and report file. Tests of option parsing call processParams in the test process, where
// the parameter fields can be read directly. Both macros must expand to string literals, because
// the paths are joined by literal concatenation.
std::string const zephos = ZEPH_BINARY_DIR "/zephos/zephos";
std::string const problems = ZEPH_SOURCE_DIR "/tests/zephos/problems/";

// Compared as a whole, so each space and newline counts, including the blanks before some line
// ends and the empty last line. The defaults it quotes (600 seconds, gaps 0.001 and 1e-07) are
// also expected values in the tests, so a changed default has to be changed in both places.
std::string const usage =
    "ZEPHOS Version 0.2 ** Usage: zephos [-all] \n"
    "      [+kj|-kj] [+hull1|-hull1] [+stop] [+lopt|-lopt] [+exclbox|-exclbox]\n"
    "      [+hopt|-hopt] [+hopt1|-hopt1] [+hopt2|-hopt2] [+sbox|-sbox]\n"
    "      [+cp|-cp] [+cp2|-cp2] [+cp3|-cp3] [+linrel|-linrel] [+lp|-lp]\n"
    "      [+split|-split] [+mainloop|-mainloop] [+report|-report]\n"
    "      [+gamsrep|-gamsrep] -k <iter/loc> [-choice alternate|bound|logvol]\n"
    "      [-passes <n>]\n"
    "      [-t <seconds>] [-m <MB>]\n"
    "      [-relgap|-rel_gap <value>] [-absgap|-abs_gap <value>] [--help] [--version]\n"
    "** Description:\n"
    "The strategy consist of a sequence of the following engines calls:\n"
    "HeurOpt, KJ, CP1, HeurOpt2, Lopt, ExclBox, CP2, LinRel, CP3, LP, Split\n"
    "\n"
    "** Command line options:\n"
    "By default (no command-line option), all the sequence is run\n"
    "You can set on/off any engine by using the corresponding +/- command-line option\n"
    "The +cp and -cp options turn on/off CP1, CP2, and CP3.\n"
    "The +hopt and -hopt options turn on/off HeurOpt and HeurOpt2.\n"
    "The +sbox and -sbox options turn on/off the search box restriction.\n"
    "The +trace and -trace options turn on/off the tracepoint facility.\n"
    "You can use the -all option to turn every engine off, then set just the ones you want to use on.\n"
    "The option -mainloop turns off the main solution loop and the search.\n"
    "The option -k <n> runs the local optimizer on every n-th pass (0: never); without it\n"
    "the local optimizer runs only from boxes that may hold a better point, and after\n"
    "runs that find no point it waits twice as many passes each time, after runs that end\n"
    "at a point no better than a known one four times as many (at most 256).\n"
    "The option -choice picks the next box: alternate (default) the least objective\n"
    "lower bound and every second time the largest box, bound the least lower bound,\n"
    "logvol the largest box.\n"
    "The option -passes <n> ends the search after n passes (default 0: only the time\n"
    "limit ends it).\n"
    "The option -t <seconds> sets the time limit of each problem file (0: none; default 600).\n"
    "The option -m <MB> sets the memory budget (0: none; default half the machine's memory).\n"
    "The options -relgap (or -rel_gap) and -absgap (or -abs_gap) end the search once the certified\n"
    "enclosure of the optimum is within the relative gap (default 0.001) or the absolute gap\n"
    "(default 1e-07); 0 for both explores every box.\n"
    "\tFor instance\n"
    "\t\t./zephos +hull1 -hull1 toto.dag\n"
    "\twill be the same as\n"
    "\t\t./zephos -hull1 toto.dag\n"
    "The DAG_filename must be the last parameter \n"
    "A value an option does not take is refused, naming the option. --help prints this text,\n"
    "--version the version.\n"
    "\n";

using ZephosRun = zeph_test::scratch_folder;

TEST_F(ZephosRun, UsageWithoutFileOrForARefusedWord) {
  // An empty command line is a request for help, not an error: the usage text goes to standard
  // output with status 0.
  zeph_test::process_result const none = run_process(zephos, {});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, usage);
  for (std::string const word : {"+stop", "+hull1", "-hull1", "+nosuch"}) {
    // The refused word comes first and is followed by a valid option, a solvable file and -x,
    // which the usage text does not list. Equality with one copy of the text fails if a second bad
    // word prints it again or if the file is solved after all.
    zeph_test::process_result const r = run_process(zephos, {word, "-k", "2", problems + "bound_corner.gms", "-x"});
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_EQ(r.out, usage) << word;  // once, after the whole scan
  }
  // With no value after -k the reason goes to standard error, while standard output still holds
  // exactly the usage text.
  zeph_test::process_result const option = run_process(zephos, {"-k"});
  EXPECT_EQ(option.status, 1);
  EXPECT_EQ(option.out, usage);
  EXPECT_THAT(option.err, HasSubstr("needs a value"));
  // --help wins over the valid option before it and the file after it. Status 0 and an empty error
  // stream set it apart from a refusal, which prints the same text.
  zeph_test::process_result const help = run_process(zephos, {"-k", "2", "--help", problems + "bound_corner.gms"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usage);
  EXPECT_EQ(help.err, "");
  // The report is named after the input and written to the working directory, so its absence shows
  // that the file was not solved.
  EXPECT_FALSE(std::filesystem::exists("bound_corner.res"));
  zeph_test::process_result const version = run_process(zephos, {"--version"});
  EXPECT_EQ(version.status, 0);
  // MatchesRegex has to match the whole output, so anything before the name or after the newline
  // fails.
  EXPECT_THAT(version.out, MatchesRegex("zephos version [0-9]+\\.[0-9]+\n"));
}

// processParams on "zephos WORDS f.gms" (its usage text, if any, dropped).
int parse_words(std::vector<std::string> words, strategy_parameters& params) {
  std::vector<std::string> args{"zephos"};
  args.insert(args.end(), words.begin(), words.end());
  args.push_back("f.gms");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so they are taken only after the last push_back: a
  // reallocation would move the strings and leave the pointers dangling.
  for (std::string& a : args) argv.push_back(a.data());
  std::vector<std::string> files;
  std::ostringstream usage_text;
  // The old buffer has to be put back before usage_text goes out of scope, or std::cout would keep
  // writing to a destroyed buffer.
  std::streambuf* const saved = std::cout.rdbuf(usage_text.rdbuf());
  int const result = processParams(static_cast<int>(argv.size()), argv.data(), params, files);
  std::cout.rdbuf(saved);
  // Zero means the command line was refused, and then the file list is not checked. Otherwise the
  // list must hold f.gms alone, which also shows that no option value was taken for a file name.
  if (result != 0) {
    EXPECT_EQ(files, std::vector<std::string>{"f.gms"});
  }
  return result;
}

struct switch_case {
  std::vector<std::string> words;
  // Pointers to members let a row name the flags it expects. A flag in neither list is not
  // checked, so the row for +hopt says something about hopt1 and hopt2 only.
  std::vector<bool strategy_parameters::*> on, off;
};

TEST(ZephosCommandLine, SwitchTable) {
  using P = strategy_parameters;
  // The first row pins the defaults, the others what words change. Words act from left to right:
  // -all clears the engines and +cp2 then brings one back, and -cp2 after +cp leaves cp1 and cp3
  // on. -all does not touch report and gamsrep.
  std::vector<switch_case> const cases{
      {{}, {&P::kj, &P::cp1, &P::hopt1, &P::lopt, &P::exclbox, &P::cp2, &P::linrel, &P::cp3, &P::lp, &P::split,
            &P::mainloop, &P::report, &P::gamsrep},
       {&P::hopt2, &P::sbox, &P::trace, &P::sbox_used}},
      {{"-all"}, {&P::report, &P::gamsrep},
       {&P::kj, &P::cp1, &P::hopt1, &P::hopt2, &P::lopt, &P::exclbox, &P::cp2, &P::linrel, &P::cp3, &P::lp,
        &P::split, &P::mainloop, &P::sbox}},
      {{"-all", "+cp2", "+mainloop"}, {&P::cp2, &P::mainloop}, {&P::cp1, &P::cp3, &P::lopt}},
      {{"+cp", "-cp2"}, {&P::cp1, &P::cp3}, {&P::cp2}},
      {{"-cp", "+cp1"}, {&P::cp1}, {&P::cp2, &P::cp3}},
      {{"+hopt"}, {&P::hopt1, &P::hopt2}, {}},
      {{"-hopt", "+hopt2"}, {&P::hopt2}, {&P::hopt1}},
      {{"+sbox", "+trace", "-report", "-gamsrep", "-split", "-kj", "-lp", "-linrel", "-exclbox", "-lopt"},
       {&P::sbox, &P::trace},
       {&P::report, &P::gamsrep, &P::split, &P::kj, &P::lp, &P::linrel, &P::exclbox, &P::lopt}},
  };
  for (switch_case const& c : cases) {
    // A fresh object for each row, since parsing changes only the fields its words name and a
    // switch from the row before would otherwise carry over.
    strategy_parameters params;
    // The result is the index of the first file in argv. For +cp -cp2 the program name is 0, the
    // words are 1 and 2, and f.gms is 3, which is the word count plus one.
    EXPECT_EQ(parse_words(c.words, params), static_cast<int>(c.words.size()) + 1);
    for (auto f : c.on) EXPECT_TRUE(params.*f) << ::testing::PrintToString(c.words);
    for (auto f : c.off) EXPECT_FALSE(params.*f) << ::testing::PrintToString(c.words);
  }
}

TEST(ZephosCommandLine, PeriodAndTimeLimit) {
  struct period_case {
    std::string k;
    unsigned period;
  };
  // Besides an ordinary period, the table takes both ends of a 32-bit unsigned: 0, which is a
  // valid value and not a missing one, and 4294967295, which must not be cut or wrap.
  for (period_case const& c : std::vector<period_case>{{"3", 3}, {"0", 0}, {"4294967295", 4294967295u}}) {
    // argv needs writable characters, so each word is a named string that outlives the call.
    std::string a0 = "zephos", a1 = "-k", a2 = c.k, a3 = "-t", a4 = "7", a5 = "f.gms";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data()};
    strategy_parameters params;
    std::vector<std::string> files;
    EXPECT_EQ(processParams(6, argv, params, files), 5);
    EXPECT_EQ(params.lopt_period, c.period) << c.k;
    // Set for period 0 as well, so a caller can tell an explicit -k 0 from a command line without
    // -k.
    EXPECT_TRUE(params.lopt_every_pass_given);
    EXPECT_EQ(params.time_limit, 7);
  }
}

TEST(ZephosCommandLine, BoxChoiceAndPassCap) {
  struct option_case {
    std::vector<std::string> words;
    bool accepted;
    std::string choice;
    unsigned passes;
  };
  // The refused rows cover an unknown name, a negative count that must not wrap to a huge
  // unsigned, and a number with trailing characters. Their last two columns are not compared,
  // because the loop goes on to the next row after a refusal.
  for (option_case const& c : std::vector<option_case>{{{}, true, "alternate", 0},
                                                       {{"-choice", "logvol", "-passes", "30000"}, true, "logvol", 30000},
                                                       {{"-choice", "bound"}, true, "bound", 0},
                                                       {{"-choice", "widest"}, false, "alternate", 0},
                                                       {{"-passes", "-3"}, false, "alternate", 0},
                                                       {{"-passes", "12x"}, false, "alternate", 0},
                                                       {{"-rel_gap", "0.5", "-abs_gap", "0"}, true, "alternate", 0}}) {
    strategy_parameters params;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(parse_words(c.words, params) != 0, c.accepted) << ::testing::PrintToString(c.words);
    std::string const err = ::testing::internal::GetCapturedStderr();
    // An accepted line writes nothing to standard error, and a refused one has to write something.
    EXPECT_EQ(err.empty(), c.accepted) << err;
    if (!c.accepted) continue;
    EXPECT_EQ(params.box_choice, c.choice);
    EXPECT_EQ(params.max_passes, c.passes);
    EXPECT_FALSE(params.lopt_every_pass_given);
  }
  // The gaps get a parse of their own, as the table has no column for them. The two values differ,
  // so swapped fields would show, and both are exact in binary, so plain equality holds.
  strategy_parameters gaps;
  ::testing::internal::CaptureStderr();
  EXPECT_NE(parse_words({"-rel_gap", "0.5", "-abs_gap", "0.25"}, gaps), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(gaps.gap.relative, 0.5);
  EXPECT_EQ(gaps.gap.absolute, 0.25);
}

// -t takes any non-negative number of seconds (a huge one: no limit); -m a
// number of MB (0: no budget); anything else refuses the command line.
TEST(ZephosCommandLine, TimeLimitAndMemoryBudgetValues) {
  struct limit_case {
    std::string option, value;
    double time_limit;
    std::size_t memory_mb;
  };
  // Taken from a default object because, by the usage text, the default depends on the machine's
  // memory and cannot be a constant here.
  std::size_t const budget = strategy_parameters().memory_budget_mb;
  // Values too large to use, such as 1e99 or inf, are accepted and stored as 0, the value for no
  // limit. Values that are no number, negative or followed by other characters leave both defaults
  // in place.
  for (limit_case const& c : std::vector<limit_case>{{"-t", "0.5", 0.5, budget},
                                                     {"-t", "1e99", 0, budget},
                                                     {"-t", "inf", 0, budget},
                                                     {"-t", "nan", 600, budget},
                                                     {"-t", "-1", 600, budget},
                                                     {"-t", "2x", 600, budget},
                                                     {"-m", "100", 600, 100},
                                                     {"-m", "0", 600, 0},
                                                     {"-m", "1e99", 600, 0},
                                                     {"-m", "-3", 600, budget},
                                                     {"-m", "lots", 600, budget}}) {
    // A row counts as refused when both expected values are the defaults. For -t 0.5 the limit
    // differs from 600, so the line must be accepted with result 3, the index of f.gms. An
    // accepted row must therefore change a field: -t 600 would be taken for a refusal.
    bool const kept = c.time_limit == 600 && c.memory_mb == budget;
    std::string a0 = "zephos", a1 = c.option, a2 = c.value, a3 = "f.gms";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
    strategy_parameters params;
    std::vector<std::string> files;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(processParams(4, argv, params, files), kept ? 0 : 3);
    ::testing::internal::GetCapturedStdout();
    std::string const err = ::testing::internal::GetCapturedStderr();
    SCOPED_TRACE(c.option + " " + c.value);
    EXPECT_EQ(params.time_limit, c.time_limit);
    EXPECT_EQ(params.memory_budget_mb, c.memory_mb);
    EXPECT_EQ(err.empty(), !kept) << err;
  }
  // The rows that expect a budget of 0 rely on this: with a default of 0 they would be counted as
  // refused.
  EXPECT_GT(budget, 0u);
}

TEST(ZephosCommandLine, BaseNames) {
  struct name_case {
    std::string path, base;
  };
  // Only the last dot of the last path component starts the extension, so data.d/model keeps its
  // name and b.c.gms gives b.c. A name that is all extension gives an empty base, unlike
  // std::filesystem::path::stem, which would return .dag.
  for (name_case const& c : std::vector<name_case>{{"dir/run.1/model.dag", "model"},
                                                   {"data.d/model", "model"},
                                                   {"dir/.dag", ""},
                                                   {"model.gms", "model"},
                                                   {"a/b.c.gms", "b.c"},
                                                   {"plain", "plain"}})
    EXPECT_EQ(problem_base_name(c.path), c.base) << c.path;
}

TEST_F(ZephosRun, MissingFileThenAGoodOne) {
  zeph_test::process_result const r =
      run_process(zephos, {"-t", "20", "no_such_file.gms", problems + "bound_corner.gms"});
  // Status 2 reports that a file failed, apart from status 1 for a refused command line. The bad
  // file comes first, so the checks below also show that the run goes on to the next one.
  EXPECT_EQ(r.status, 2);
  // Each file ends with its statistics: passes of the main loop (none for
  // the file that could not be read) and processor time.
  EXPECT_THAT(r.err, MatchesRegex("File no_such_file.gms: [^\n]*-exception caught: [^\n]*\n"
                                  "passes: 0, processor time: [0-9.e-]+\n"
                                  "passes: [1-9][0-9]*, processor time: [0-9.e-]+\n"));
  EXPECT_THAT(r.out, HasSubstr("Global minimum: certified enclosure [-1, -1]"));
  EXPECT_THAT(read("bound_corner.res"), HasSubstr("model status = 1\n"));
}

TEST_F(ZephosRun, ReportFileWrittenTruncatedOrLeftAlone) {
  // The old content is longer than the new report, so a write without truncation would leave #
  // characters behind and fail the comparison of the whole file.
  std::ofstream("bound_corner.res") << std::string(5000, '#') << "\n";
  zeph_test::process_result const r = run_process(zephos, {"-t", "20", problems + "bound_corner.gms"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("bound_corner.res"),
            "model status = 1\nsolver status = 1\nobjective value = -1\ncertified lower bound = -1\n"
            "timeout = 0\nended within gap = 0\nsearch box restricted = 0\nx1 = 1\nx2 = -2\n");

  zeph_test::process_result const off = run_process(zephos, {"-gamsrep", problems + "maximum.gms"});
  EXPECT_EQ(off.status, 0);
  EXPECT_FALSE(std::filesystem::exists("maximum.res"));

  // A directory with the report's name makes opening it for writing fail whatever the user's
  // permissions are.
  std::filesystem::create_directory("equality.res");
  zeph_test::process_result const dir = run_process(zephos, {"-t", "20", "+sbox", problems + "equality.gms"});
  EXPECT_EQ(dir.status, 2);
  EXPECT_THAT(dir.out, HasSubstr("Error opening equality.res: Is a directory\n"));
  // A report file that cannot be opened costs the exit status but not the result: the solution is
  // still printed.
  EXPECT_THAT(dir.out, HasSubstr("Solution report"));
}

// Two inputs with one base name get a report each, named by their paths.
TEST_F(ZephosRun, InputsWithOneBaseNameGetTheirOwnReports) {
  std::filesystem::create_directories("a");
  std::filesystem::create_directories("b");
  std::filesystem::copy_file(problems + "bound_corner.gms", "a/p.gms");
  std::filesystem::copy_file(problems + "maximum.gms", "b/p.gms");
  // Both inputs have the base name p, so p.res would be overwritten by the second. The reports
  // take the path with the slash turned into an underscore: a/p.gms gives a_p.res.
  zeph_test::process_result const r = run_process(zephos, {"-t", "20", "a/p.gms", "b/p.gms"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(read("a_p.res"), HasSubstr("objective value = -1\n"));
  // The maximization's report: its point's value with 17 digits, and the
  // certified upper bound.
  EXPECT_THAT(read("b_p.res"), HasSubstr("certified upper bound = 5\n"));
  EXPECT_FALSE(std::filesystem::exists("p.res"));
}

TEST_F(ZephosRun, WithoutMainLoopThePreAndPostPhasesStillRun) {
  zeph_test::process_result const r = run_process(zephos, {"-mainloop", problems + "unconstrained.gms"});
  EXPECT_EQ(r.status, 0);
  // This text stands for the main loop having run; the best point below has to come from the
  // phases around it.
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("End of Strategy Process")));
  EXPECT_THAT(r.out, HasSubstr("Best point:\n"));
  // The report file carries the printed point and value with all 17 digits.
  std::string const res = read("unconstrained.res");
  std::smatch m;
  // An assertion, because m[1] is empty without a match and std::stod would throw. The match
  // refers to the characters of res, which is why the text is kept in a named string.
  ASSERT_TRUE(std::regex_search(res, m, std::regex("objective value = (\\S+)\n"))) << res;
  EXPECT_NEAR(std::stod(m[1]), 3.0, 1e-9);
}

}  // namespace
