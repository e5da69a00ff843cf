// Every way a file's search can end, for both programs where the end
// applies: the solution report's "Search:" line is the expected one, and
// zephos's report file and quistor's mark on the error stream say the same
// (the table in README's "How a search ends"). Signals are sent once the
// program has printed that its search began, or has opened its file, never
// after a delay; the time limit is reached by sending the very alarm the
// program set for it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/strategy/slow_problem.hpp"
#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";
std::string const zephos = ZEPH_BINARY_DIR "/zephos/zephos";

struct end_case {
  char const* name;
  std::string program;
  std::vector<std::string> options;
  std::vector<std::string> files;  // the last one's report is checked
  int signal;                      // 0: none
  char const* sign;                // sent once this is printed; null: once
                                   // the program opens its file, a FIFO
  char const* line;                // regex of the last file's "Search:" line
  int status;                      // exit status
};

void PrintTo(end_case const& c, std::ostream* os) { *os << c.name; }

std::string const copied = ZEPH_SOURCE_DIR "/tests/quistor/problems/";

// zephos prints nothing when its search begins: its signals go while it
// reads its file, a FIFO the test feeds once the program has opened it.
std::vector<end_case> const cases{
    {"complete", quistor, {"-rel_gap", "0", "-abs_gap", "0"}, {"convex.gms"}, 0, "", "Search: complete\\.", 0},
    {"complete", zephos, {"-rel_gap", "0", "-abs_gap", "0"}, {"convex.gms"}, 0, "", "Search: complete\\.", 0},
    {"infeasible", quistor, {}, {"infeasible.gms"}, 0, "", "Search: complete\\.", 0},
    {"infeasible", zephos, {}, {"infeasible.gms"}, 0, "", "Search: complete\\.", 0},
    {"within_gap", quistor, {"-abs_gap", "1e9"}, {"slow.gms"}, 0, "",
     "Search: ended, enclosure within the requested gap; [1-9][0-9]* boxes left unexplored\\.", 0},
    {"within_gap", zephos, {"-abs_gap", "1e9"}, {"slow.gms"}, 0, "",
     "Search: ended, enclosure within the requested gap; [1-9][0-9]* boxes left unexplored\\.", 0},
    {"time_limit", quistor, {}, {"slow.gms"}, SIGALRM, "Strategy parameters:",
     "Search: stopped early \\(time limit\\); [1-9][0-9]* boxes left unexplored\\.", 0},
    {"time_limit", zephos, {}, {"held.gms"}, SIGALRM, nullptr,
     "Search: stopped early \\(time limit\\) before it began; nothing is certified\\.", 0},
    {"interrupted", quistor, {}, {"slow.gms"}, SIGINT, "Strategy parameters:",
     "Search: stopped early \\(interrupted\\); [1-9][0-9]* boxes left unexplored\\.", 130},
    {"interrupted", zephos, {}, {"held.gms"}, SIGTERM, nullptr,
     "Search: stopped early \\(interrupted\\) before it began; nothing is certified\\.", 143},
    // Far less memory than any process holds: the budget is spent before
    // the search begins.
    {"memory_limit", quistor, {"-m", "1"}, {"slow.gms"}, 0, "",
     "Search: stopped early \\(memory limit\\) before it began; nothing is certified\\.", 0},
    {"memory_limit", zephos, {"-m", "1"}, {"slow.gms"}, 0, "",
     "Search: stopped early \\(memory limit\\) before it began; nothing is certified\\.", 0},
    {"pass_limit", zephos, {"-passes", "3"}, {"slow.gms"}, 0, "",
     "Search: stopped early \\(pass limit\\); [1-9][0-9]* boxes left unexplored\\.", 0},
    {"main_loop_off", quistor, {"-mainloop"}, {"slow.gms"}, 0, "",
     "Search: not run \\(main loop off\\); [1-9][0-9]* boxes left unexplored\\.", 0},
    {"main_loop_off", zephos, {"-mainloop"}, {"slow.gms"}, 0, "",
     "Search: not run \\(main loop off\\); [1-9][0-9]* boxes left unexplored\\.", 0},
};

// The report file's "key = value" lines.
std::map<std::string, std::string> fields(std::string const& text) {
  std::map<std::string, std::string> keys;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (std::size_t const eq = line.find(" = "); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 3);
  return keys;
}

// What the report file must hold after a solution report (the last file's)
// with this "Search:" line.
std::map<std::string, std::string> expected_fields(std::string const& report, std::string const& line) {
  bool const point = report.find("\nBest point:\n") != std::string::npos;
  bool const infeasible = report.find("\nNo feasible point exists") != std::string::npos;
  bool const complete = line == "Search: complete.";
  bool const gap = line.find("within the requested gap") != std::string::npos;
  bool const before = line.find("before it began") != std::string::npos;
  std::string solver = "1";
  for (auto const& [words, status] : std::vector<std::pair<std::string, std::string>>{
           {"(time limit)", "3"}, {"(memory limit)", "3"}, {"(interrupted)", "8"}, {"(pass limit)", "2"}})
    if (line.find(words) != std::string::npos) solver = status;
  std::string const model = point ? (complete || gap ? "1" : "2") : (complete && infeasible ? "4" : "14");
  std::map<std::string, std::string> f{{"model status", model},
                                       {"solver status", solver},
                                       {"timeout", line.find("(time limit)") != std::string::npos ? "1" : "0"},
                                       {"ended within gap", gap ? "1" : "0"}};
  if (!point) f["objective value"] = "NA";
  if (before) f["certified lower bound"] = "-inf";
  return f;
}

class SearchEnds : public zeph_test::scratch_folder, public ::testing::WithParamInterface<end_case> {};

TEST_P(SearchEnds, ReportLineMarkAndReportFileAgree) {
  end_case const& c = GetParam();
  std::ofstream("slow.gms") << zeph_test::slow_problem();
  std::filesystem::copy_file(ZEPH_SOURCE_DIR "/examples/convex_quadratic.gms", "convex.gms");
  std::filesystem::copy_file(copied + "corner.gms", "small.gms");
  std::filesystem::copy_file(copied + "infeasible.gms", "infeasible.gms");
  std::vector<std::string> args = c.options;
  args.insert(args.end(), c.files.begin(), c.files.end());
  zeph_test::process_result r;
  if (c.signal == 0) {
    r = zeph_test::run_process(c.program, args);
  } else if (c.sign != nullptr) {
    r = zeph_test::run_process_signalled_on(c.program, args, c.signal, c.sign);
  } else {
    ASSERT_EQ(mkfifo(c.files.back().c_str(), 0600), 0);
    zeph_test::child_process p(c.program, args);
    int const fd = zeph_test::open_fifo_for_writing(c.files.back(), [&] { return p.running(); });
    ASSERT_GE(fd, 0) << p.finish().err;
    p.signal(c.signal);
    std::string const text = zeph_test::slow_problem();
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    r = p.finish();
  }
  EXPECT_EQ(r.status, c.status) << r.err;
  std::string const file = c.files.back();
  std::size_t const at = r.out.find("Solution report: " + file + "\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::string const report = r.out.substr(at);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, std::regex("\n(Search: [^\n]*)\n"))) << report;
  std::string const line = m[1];
  EXPECT_TRUE(std::regex_match(line, std::regex(c.line))) << line;
  bool const finished = line == "Search: complete." || line.find("within the requested gap") != std::string::npos;
  if (c.program == quistor) {
    // The mark of the last file is the last before the elapsed time.
    std::size_t const elapsed = r.err.rfind(" elapsed time: ");
    ASSERT_TRUE(elapsed != std::string::npos && elapsed >= 1) << r.err;
    EXPECT_EQ(r.err[elapsed - 1], finished ? '1' : '0') << r.err;
  } else {
    std::string const name = std::filesystem::path(file).stem().string() + ".res";
    std::map<std::string, std::string> const got = fields(read(name));
    for (auto const& [key, value] : expected_fields(report, line)) {
      auto const found = got.find(key);
      ASSERT_NE(found, got.end()) << key << " missing from " << name;
      EXPECT_EQ(found->second, value) << key << " after \"" << line << "\"";
    }
  }
}

std::string case_name(::testing::TestParamInfo<end_case> const& info) {
  return std::string(info.param.name) + (info.param.program == quistor ? "_quistor" : "_zephos");
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, SearchEnds, ::testing::ValuesIn(cases), case_name);

}  // namespace
