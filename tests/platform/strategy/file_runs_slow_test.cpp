// Both programs' runs over their files as a script sees them: the exit
// status, an interrupt that ends the run after the current file's reports,
// and the time and memory limits with the words their reports use.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
      zeph_test::child_process run(program, {"-t", "100", "slow.gms", "small.gms"});
      // The handler is set before the file is read, which takes a few
      // milliseconds of processor time; a second of it is well into the
      // search, which runs for minutes.
      ASSERT_TRUE(run.wait_until([&] { return run.catches(sig) && run.processor_seconds() >= 1.0; }))
          << run.finish().err;
      run.signal(sig);
      zeph_test::process_result const r = run.finish();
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
      // The search begins within milliseconds and runs for minutes: the
      // limit ends it whatever the load.
      {{"-t", "3", "slow.gms"}, 0, "Search: stopped early (time limit); ", "solver status = 3\ntimeout = 1\n"},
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
// The file read is a FIFO the test writes: its reading begins when the test
// can open it and lasts until the test closes it, so the limit or the signal
// arrives while it is read however busy the machine is.
TEST_F(FileRuns, ALimitReachedWhileReadingEndsTheFileWithNothingClaimed) {
  std::string const text = read("small.gms");
  ASSERT_EQ(mkfifo("held.gms", 0600), 0);
  // Far more than the small file needs, so its outcome does not hinge on it.
  double const limit = 5;
  for (std::string const& program : programs) {
    SCOPED_TRACE(program);
    std::filesystem::remove("held.res");
    zeph_test::child_process timed(program, {"-t", std::to_string(limit), "held.gms", "small.gms"});
    int fd = zeph_test::open_fifo_for_writing("held.gms", [&] { return timed.running(); });
    ASSERT_GE(fd, 0) << timed.finish().err;
    // The file's budget began before the program opened it: once as long
    // again has passed here, the limit has been reached during the reading.
    auto const opened = std::chrono::steady_clock::now();
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    while (std::chrono::steady_clock::now() - opened < std::chrono::duration<double>(limit + 0.1) && timed.running())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    close(fd);
    zeph_test::process_result r = timed.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Solution report: held.gms\n"
                                 "Search: stopped early (time limit) before it began; nothing is certified.\n"));
    EXPECT_THAT(r.out, HasSubstr("Solution report: small.gms\nSearch: complete.\n"));
    if (is_zephos(program)) {
      EXPECT_EQ(read("held.res"),
                "model status = 14\nsolver status = 3\nobjective value = NA\ncertified lower bound = -inf\n"
                "timeout = 1\nended within gap = 0\nsearch box restricted = 0\n");
    }

    std::filesystem::remove("held.res");
    zeph_test::child_process interrupted(program, {"-t", "100", "held.gms", "small.gms"});
    fd = zeph_test::open_fifo_for_writing("held.gms", [&] { return interrupted.running(); });
    ASSERT_GE(fd, 0) << interrupted.finish().err;
    // The handlers are set before the file is opened.
    EXPECT_TRUE(interrupted.catches(SIGTERM));
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    interrupted.signal(SIGTERM);
    close(fd);
    r = interrupted.finish();
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Search: stopped early (interrupted) before it began; nothing is certified.\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("small.gms")));
    if (is_zephos(program)) {
      std::string const report = read("held.res");
      EXPECT_THAT(report, HasSubstr("solver status = 8\n"));
      EXPECT_THAT(report, HasSubstr("timeout = 0\n"));
    }
  }
}

}  // namespace
