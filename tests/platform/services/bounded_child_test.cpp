#include "platform/services/bounded_child.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"

namespace {

using steady = std::chrono::steady_clock;

// A pipe the copy writes "started" on; the test reads it without waiting.
struct started_pipe {
  int fds[2];
  started_pipe() { EXPECT_EQ(pipe2(fds, O_NONBLOCK), 0); }
  ~started_pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  void say() const { EXPECT_EQ(write(fds[1], "s", 1), 1); }
  bool heard() const {
    char c;
    return read(fds[0], &c, 1) == 1;
  }
};

// What a copy that never answers does: it stands for a factorisation that
// looks at no clock and no signal.
[[noreturn]] void hang() {
  for (;;) pause();
}

// Every copy was waited for: none is left running or as a zombie.
void expect_no_child_left() {
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(BoundedChild, AnAnswerLargerThanAPipeComesBackWhole) {
  std::vector<double> sent(100000);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = 0.5 * static_cast<double>(i) - 7.0;
  auto const got =
      zeph::run_in_child([&] { return sent; }, steady::now() + std::chrono::hours(1), [] { return false; }).values;
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, sent);
  auto const empty =
      zeph::run_in_child([] { return std::vector<double>{}; }, std::nullopt, [] { return false; }).values;
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  expect_no_child_left();
}

// A copy that throws, crashes or is stopped leaves no answer, no copy, and
// a program that goes on (the next copy answers).
TEST(BoundedChild, ACopyThatFailsOrIsStoppedMidWayGivesNothingAndDoesNoHarm) {
  started_pipe started;
  struct case_t {
    char const* what;
    std::function<std::vector<double>()> work;
    std::optional<steady::time_point> deadline;
    std::function<bool()> stop;
  };
  case_t const cases[] = {
      {"throws", [] () -> std::vector<double> { throw std::runtime_error("no"); }, std::nullopt, [] { return false; }},
      {"aborts", [] () -> std::vector<double> { std::abort(); }, std::nullopt, [] { return false; }},
      {"stopped once it has started",
       [&] () -> std::vector<double> {
         started.say();
         hang();
       },
       std::nullopt, [&] { return started.heard(); }},
      // However slow the machine, the copy never answers: the deadline
      // alone ends the wait.
      {"past its deadline", [] () -> std::vector<double> { hang(); }, steady::now() + std::chrono::milliseconds(50),
       [] { return false; }},
  };
  for (auto const& c : cases) {
    EXPECT_FALSE(zeph::run_in_child(c.work, c.deadline, c.stop).values) << c.what;
    expect_no_child_left();
    auto const next =
        zeph::run_in_child([] { return std::vector<double>{2.0}; }, std::nullopt, [] { return false; }).values;
    ASSERT_TRUE(next) << c.what;
    EXPECT_EQ(*next, std::vector<double>{2.0}) << c.what;
  }
}

// The program's own handlers note a SIGTERM that comes while the copy is
// stuck; the wait sees it and kills the copy.
TEST(BoundedChild, AnInterruptWhileTheCopyIsStuckEndsTheWait) {
  zeph_hcs::hcs_catch_standard_signals("bounded.tim", "bounded");
  pid_t const program = getpid();
  auto const got = zeph::run_in_child(
      [&] () -> std::vector<double> {
        kill(program, SIGTERM);
        hang();
      },
      std::nullopt, [] { return zeph_hcs::interrupt_noted(); });
  EXPECT_FALSE(got.values);
  EXPECT_TRUE(zeph_hcs::interrupt_noted());
  expect_no_child_left();
  // Nothing is begun once the interrupt is noted, or past the deadline.
  started_pipe started;
  auto const work = [&] {
    started.say();
    return std::vector<double>{1.0};
  };
  EXPECT_FALSE(zeph::run_in_child(work, std::nullopt, [] { return zeph_hcs::interrupt_noted(); }).values);
  zeph_hcs::hcs_catch_standard_signals("bounded.tim", "bounded");
  EXPECT_FALSE(zeph::run_in_child(work, steady::now(), [] { return false; }).values);
  EXPECT_FALSE(started.heard());
  expect_no_child_left();
}

// A copy's memory counts beyond what it shares with the program: reading
// the program's 64 MB costs nothing, while 64 MB of its own (new, or
// written over the program's) against an allowance of 32 MB ends it with
// no answer. The copies that overrun never answer: only the memory watch
// can end their wait (the deadline only keeps a broken watch from hanging
// the test).
TEST(BoundedChild, ACopyHoldingItsMemoryAllowanceIsKilled) {
  constexpr std::size_t mb = std::size_t{1} << 20;
  std::vector<char> held(64 * mb);
  std::memset(held.data(), 1, held.size());
  struct case_t {
    char const* what;
    std::function<std::vector<double>()> work;
    bool over;
  };
  case_t const cases[] = {
      {"reads the program's memory",
       [&] { return std::vector<double>{static_cast<double>(std::accumulate(held.begin(), held.end(), 0L))}; },
       false},
      {"allocates its own",
       [&] () -> std::vector<double> {
         std::vector<char> own(64 * mb);
         std::memset(own.data(), 2, own.size());
         hang();
       },
       true},
      {"writes over the program's memory",
       [&] () -> std::vector<double> {
         std::memset(held.data(), 2, held.size());
         hang();
       },
       true},
  };
  for (auto const& c : cases) {
    auto const got = zeph::run_in_child(c.work, steady::now() + std::chrono::minutes(2), [] { return false; }, 32);
    EXPECT_EQ(got.over_memory, c.over) << c.what;
    EXPECT_EQ(got.values, c.over ? std::nullopt : std::optional(std::vector<double>{64.0 * mb})) << c.what;
    expect_no_child_left();
  }
  // No allowance left: no copy is made.
  started_pipe started;
  auto const none = zeph::run_in_child(
      [&] {
        started.say();
        return std::vector<double>{1.0};
      },
      std::nullopt, [] { return false; }, 0);
  EXPECT_TRUE(none.over_memory);
  EXPECT_FALSE(none.values);
  EXPECT_FALSE(started.heard());
}

}  // namespace
