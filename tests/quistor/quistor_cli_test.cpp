// The quistor program as a user meets it: command line, output streams,
// several files in one run, files that fail.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_process.hpp"

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using zeph_test::run_process;

// Runs the built quistor binary as a child process and checks its exit status, standard output and
// error stream. Results and the usage text are expected on standard output, while the per-file
// marks, the elapsed time and error messages belong to the error stream. The expected status is 0
// for a normal end, 1 for a refused command line and 2 when an input file fails. Keeping times off
// standard output is what lets the tests compare it literally, even between separate runs.
std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";
std::string const problems = ZEPH_SOURCE_DIR "/tests/quistor/problems/";

// Compared in full with the program's output, so a change to the help text, even to its spacing,
// has to be made here as well.
std::string const usage =
    "QUISTOR Version ZEPHOS_VERSION \n"
    "** Usage: zeph_quistor       [-grad_hev_prod|+grad_hev_prod] [-mainloop|+mainloop]\n"
    "      [-solreport|+solreport] [-locopt|+locopt]\n"
    "      [-cent_form_order <order>] [-geval_mode <mode>]\n"
    "      [-heval_mode <mode>] [-t <seconds>] [-m <MB>] [-cp <cptype>]\n"
    "      [-rel_gap|-relgap <value>] [-abs_gap|-absgap <value>]\n"
    "      [--help] [--version]\n"
    "\n"
    "The options +/-grad_hev_prod turns on/off improvement of the gradient by the\n"
    "  forward evaluation of the Hessian-vector product.\n"
    "The option -cent_form_order <order> sets the order of the centered form evaluations used\n"
    "  valid values are 1, 2, and 3\n"
    "The option -geval_mode <mode> chooses between the different gradient evaluation\n"
    "  modes 0:forward, 1:backward, 2:using the KJ-graph\n"
    "The option -heval_mode <mode> chooses between the different Hessian evaluation\n"
    "  modes 0:Hessian-vector products, 1:gradients on the KJ-graph\n"
    "The option +/-locopt can be used to toggle local optimization.\n"
    "The option +/-mainloop can be used to toggle the main loop of the strategy.\n"
    "The option +/-solreport can be used to toggle producing a solution report.\n"
    "The option -t can be used to set the maximal computation time in seconds.\n"
    "The option -m can be used to set the memory budget in MB (0: none).\n"
    "The option -cp can be used to set the behaviour of the constraint propagator.\n"
    "  valid values are 0 (never) to 4 (every box, to a fixed point)\n"
    "The options -rel_gap (or -relgap) and -abs_gap (or -absgap) end the search once the\n"
    "  certified enclosure of the optimum is within the relative gap (default 0.001) or the\n"
    "  absolute gap (default 1e-07); 0 for both explores every box.\n"
    "\n"
    "A value an option does not take is refused, naming the option. --help prints this text,\n"
    "  --version the version.\n"
    "The order of the options is not important; only the latest of contradictory options will be considered.\n"
    "\n";

// The time differs from run to run, so only its form is matched, including exponents such as
// 1.5e-05. The minus stands last in the brackets to be taken literally and not as a range.
std::string const elapsed = "elapsed time: [0-9.e+-]+\n";

// Standard output has no field here because the usage text is expected in every case.
struct refused_case {
  std::vector<std::string> args;
  int status;
  std::string err;  // regex of the whole error stream
};

TEST(QuistorCli, UsageOnRefusedOrEmptyCommandLine) {
  std::string const file = problems + "corner.gms";
  // The first two rows name no file: that prints the usage, still reports the elapsed time and
  // ends with 0. The others name a file, so their status 1 comes from the option alone, and no
  // time is reported.
  std::vector<refused_case> const cases{
      {{}, 0, elapsed},
      {{"-mainloop"}, 0, elapsed},
      {{"+nosuch", file}, 1, ""},
      {{"-nosuch", "3", file}, 1, ""},
      {{file, "-cp"}, 1, "Option -cp needs a value\n"},
      {{"-cp", "9", file}, 1, "Option -cp needs an integer from 0 to 4, not \"9\"\n"},
  };
  for (refused_case const& c : cases) {
    auto const r = run_process(quistor, c.args);
    // Adds the command line to failure messages, as the rows share the same checks.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, usage);
    // MatchesRegex has to match the whole stream, so an empty pattern demands an empty stream.
    EXPECT_THAT(r.err, MatchesRegex(c.err));
  }
}

TEST(QuistorCli, HelpAndVersionAnswerAndEndWithStatusZero) {
  std::string const file = problems + "corner.gms";
  // --help stands between a valid option and a solvable file, yet nothing may be solved: the
  // output is the usage alone, without even an elapsed time on the error stream.
  auto const help = run_process(quistor, {"+locopt", "--help", file});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usage);
  EXPECT_EQ(help.err, "");
  auto const version = run_process(quistor, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, MatchesRegex("quistor version [0-9]+\\.[0-9]+\n"));
  EXPECT_EQ(version.err, "");
}

TEST(QuistorCli, EchoesTheStrategyParameters) {
  // -cp is given twice, and the later 3 must win over 4. The gradient mode, Hessian mode and
  // +locopt differ from the defaults, so an option that was ignored would show in the echo.
  auto const r = run_process(quistor, {"-geval_mode", "2", "+grad_hev_prod", "-heval_mode", "1", "-cp", "4", "-cp",
                                       "3", "+locopt", "-solreport", problems + "corner.gms"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Strategy parameters: \n"
                               " eval.geval_mode: 2 eval.grad_hev_prod: 1 eval.heval_mode: 1 eval.ho_cf: 1\n"
                               " strat.cp: 3 strat.locopt: 1\n"));
  // Not is found through its argument's namespace, so it needs no using declaration.
  EXPECT_THAT(r.out, Not(HasSubstr("Solution report")));
}

TEST(QuistorCli, SolvesAConvexProblemWithTheExactLineSequence) {
  std::string const file = ZEPH_SOURCE_DIR "/examples/convex_quadratic.gms";
  auto const r = run_process(quistor, {file});
  EXPECT_EQ(r.status, 0);
  // The pattern covers the whole output, so an extra, lost or reordered line fails the test. Only
  // the counters, the path's directory and the list of boxes may vary; the minimiser (1, -0.5) and
  // the enclosure [0, 0] must print exactly. With no options given, the first lines also fix the
  // defaults.
  EXPECT_THAT(r.out, MatchesRegex("Strategy parameters: \n"
                                  " eval.geval_mode: 0 eval.grad_hev_prod: 0 eval.heval_mode: 0 eval.ho_cf: 1\n"
                                  " strat.cp: 0 strat.locopt: 0\n"
                                  "\\*\\*\\*\\*\\* End of Strategy Process\n"
                                  "\\*\\*\\*\\*\\* Strategy runtime statistics: it=[0-9]+, nfev=[0-9]+, ngev=[0-9]+, "
                                  "nhev=[0-9]+, ncev=[0-9]+, ncgev=[0-9]+\n"
                                  "best point returned: 0\n"
                                  "Best upper bound: 0\n"
                                  "Solution report: [^\n]*/examples/convex_quadratic.gms\n"
                                  "Search: complete.\n"
                                  "Best point:\n"
                                  "  x1 = 1\n"
                                  "  x2 = -0.5\n"
                                  "  objective value: 0\n"
                                  "Global minimum: certified enclosure \\[0, 0\\]\n"
                                  "Solution boxes: [0-9]+\n"
                                  "(  [^\n]*\n)*"));
  // One solved file leaves one " 1 " ahead of the time.
  EXPECT_THAT(r.err, MatchesRegex(" 1 " + elapsed));
}

TEST(QuistorCli, TwoFilesInOneRunGiveWhatEachGivesAlone) {
  std::string const a = problems + "camel.gms", b = problems + "hill.gms";
  auto const alone_a = run_process(quistor, {"-cp", "4", "+locopt", a});
  auto const alone_b = run_process(quistor, {"-cp", "4", "+locopt", b});
  auto const both = run_process(quistor, {"-cp", "4", "+locopt", a, b});
  EXPECT_EQ(both.status, 0);
  // Holds only if nothing, such as a bound or a statistic, carries over from the first file to the
  // second, and if repeated runs print the same text.
  EXPECT_EQ(both.out, alone_a.out + alone_b.out);
  // Two files leave " 1 " twice, hence the two spaces in the middle; the mark does not count up to
  // 2.
  EXPECT_THAT(both.err, MatchesRegex(" 1  1 " + elapsed));
}

TEST(QuistorCli, AFailingFileIsReportedAndTheNextIsSolved) {
  std::string const malformed = ::testing::TempDir() + "malformed.gms";
  // The equation breaks off before its right-hand side. The stream is a temporary, destroyed at
  // the end of this statement, so the file is written and closed before the program reads it.
  std::ofstream(malformed) << "Variables x1,objvar;\nEquations e1;\ne1.. x1 + objvar =E= ;\n";
  std::string const missing = problems + "no_such_problem.gms";
  std::string const good = problems + "corner.gms";
  auto const r = run_process(quistor, {missing, malformed, good});
  // The status stays 2 although the last file is solved.
  EXPECT_EQ(r.status, 2);
  // The anchor requires the missing file's report to open the stream, with nothing printed before
  // it.
  EXPECT_THAT(r.err, ContainsRegex("^File " + missing + ": [^\n]+-exception caught: [^\n]+\n"));
  EXPECT_THAT(r.err, ContainsRegex("\nFile " + malformed + ": [^\n]+-exception caught: [^\n]+\n"));
  // The mark of the solved file and the elapsed time must end the stream, after both failure
  // reports.
  EXPECT_THAT(r.err, ContainsRegex(" 1 " + elapsed + "$"));
  // HasSubstr takes the brackets literally, so they are not escaped as in the regular expressions
  // above.
  EXPECT_THAT(r.out, HasSubstr("Global minimum: certified enclosure [2, 2]"));
}

}  // namespace
