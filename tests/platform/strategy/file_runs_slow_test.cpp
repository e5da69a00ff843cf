// Both programs' runs over their files as a script sees them: the exit
// status, an interrupt that ends the run after the current file's reports,
// and the time and memory limits with the words their reports use.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/strategy/slow_problem.hpp"
#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";
std::string const zephos = ZEPH_BINARY_DIR "/zephos/zephos";
std::vector<std::string> const programs{quistor, zephos};

// A chain of n variables in one long objective row: reading it takes about
// a second at n = 10^5, far longer than the limits below.
std::string long_problem(int n) {
  std::ostringstream text;
  text << "Variables objvar";
  for (int i = 0; i < n; ++i) text << ",x" << i;
  text << ";\nEquations e1;\ne1.. objvar =E= 0";
  for (int i = 0; i + 1 < n; ++i) text << " + sqr(x" << i << " - x" << i + 1 << ")";
  text << ";\n";
  for (int i = 0; i < n; ++i) text << 'x' << i << ".lo = -1; x" << i << ".up = 1;\n";
  text << "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  return text.str();
}

std::size_t count(std::string const& text, std::string const& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class FileRuns : public zeph_test::scratch_folder {
 protected:
  FileRuns() {
    std::ofstream("slow.gms") << zeph_test::slow_problem();
    std::filesystem::copy_file(ZEPH_SOURCE_DIR "/tests/quistor/problems/corner.gms", "small.gms");
    std::ofstream("malformed.gms") << "Variables x1,objvar;\nEquations e1;\ne1.. x1 + objvar =E= ;\n";
  }
  static bool is_zephos(std::string const& program) { return program == zephos; }
};

TEST_F(FileRuns, AnInterruptEndsTheRunAfterTheReportsOfItsFile) {
  for (std::string const& program : programs) {
    for (int const sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(program + " signal " + std::to_string(sig));
      std::filesystem::remove("slow.res");
      zeph_test::process_result const r =
          zeph_test::run_process_signalled(program, {"-t", "100", "slow.gms", "small.gms"}, sig, 1.5);
      EXPECT_EQ(r.status, 128 + sig) << r.err;
      EXPECT_THAT(r.err, HasSubstr("Interrupted: ending problem slow\n"));
      EXPECT_THAT(r.out, HasSubstr("Search: stopped early (interrupted); "));
      // The second file is not started.
      EXPECT_EQ(count(r.out, "Solution report: "), 1u) << r.out;
      EXPECT_THAT(r.out, Not(HasSubstr("small.gms")));
      if (!is_zephos(program)) continue;
      // The interrupt is no time limit: the report file says a user
      // interrupt (solver status 8) and no timeout.
      std::string const report = read("slow.res");
      EXPECT_THAT(report, HasSubstr("solver status = 8\n"));
      EXPECT_THAT(report, HasSubstr("timeout = 0\n"));
      EXPECT_FALSE(std::filesystem::exists("small.res"));
    }
  }
}

TEST_F(FileRuns, TheExitStatusTellsWhetherEveryFileWasSolved) {
  struct status_case {
    std::vector<std::string> args;
    int status;
    std::string out;         // a part of the standard output
    std::string report;      // parts of slow.res (zephos), "" for none
  };
  std::vector<status_case> const cases{
      {{"small.gms"}, 0, "Search: complete.\n", ""},
      {{"-t", "1e99", "small.gms"}, 0, "Search: complete.\n", ""},
      {{"-t", "0.3", "slow.gms"}, 0, "Search: stopped early (time limit); ", "solver status = 3\ntimeout = 1\n"},
      // The process holds more than 1 MB before its search begins.
      {{"-m", "1", "slow.gms"}, 0, "Search: stopped early (memory limit) before it began", "solver status = 3\n"},
      // Both programs start below 30 MB and pass it within seconds.
      {{"-m", "30", "slow.gms"}, 0, "Search: stopped early (memory limit); ", "solver status = 3\ntimeout = 0\n"},
      {{"missing.gms", "small.gms"}, 2, "Search: complete.\n", ""},
      {{"malformed.gms"}, 2, "", ""},
      {{"+nosuch", "small.gms"}, 1, "Usage", ""},
  };
  for (std::string const& program : programs) {
    for (status_case const& c : cases) {
      SCOPED_TRACE(program + " " + ::testing::PrintToString(c.args));
      std::filesystem::remove("slow.res");
      zeph_test::process_result const r = zeph_test::run_process(program, c.args);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_THAT(r.out, HasSubstr(c.out));
      if (is_zephos(program) && !c.report.empty()) {
        std::string const report = read("slow.res");
        std::istringstream parts(c.report);
        for (std::string line; std::getline(parts, line);) EXPECT_THAT(report, HasSubstr(line + "\n"));
      }
    }
  }
}

// A limit reached while a file is read ends it with a report that claims
// nothing; the next file gets its own budget. An interrupt then ends the run.
TEST_F(FileRuns, ALimitReachedWhileReadingEndsTheFileWithNothingClaimed) {
  std::ofstream("long.gms") << long_problem(100000);
  for (std::string const& program : programs) {
    SCOPED_TRACE(program);
    std::filesystem::remove("long.res");
    zeph_test::process_result r = zeph_test::run_process(program, {"-t", "0.05", "long.gms", "small.gms"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Solution report: long.gms\n"
                                 "Search: stopped early (time limit) before it began; nothing is certified.\n"));
    EXPECT_THAT(r.out, HasSubstr("Solution report: small.gms\nSearch: complete.\n"));
    if (is_zephos(program)) {
      EXPECT_EQ(read("long.res"),
                "model status = 14\nsolver status = 3\nobjective value = NA\ncertified lower bound = -inf\n"
                "timeout = 1\nended within gap = 0\nsearch box restricted = 0\n");
    }

    std::filesystem::remove("long.res");
    r = zeph_test::run_process_signalled(program, {"-t", "100", "long.gms", "small.gms"}, SIGTERM, 0.2);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Search: stopped early (interrupted) before it began; nothing is certified.\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("small.gms")));
    if (is_zephos(program)) {
      std::string const report = read("long.res");
      EXPECT_THAT(report, HasSubstr("solver status = 8\n"));
      EXPECT_THAT(report, HasSubstr("timeout = 0\n"));
    }
  }
}

}  // namespace
