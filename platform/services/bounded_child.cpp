#include "platform/services/bounded_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "platform/services/child_memory.hpp"

namespace zeph {

namespace {

using steady = std::chrono::steady_clock;

bool write_all(int fd, char const* p, std::size_t n) {
  while (n > 0) {
    ssize_t const k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// The copy's side: runs work and writes the count of doubles, then the
// doubles. Never returns: exit handlers and stream buffers are the
// program's, and only the program may flush or run them.
[[noreturn]] void answer_from_child(int fd, pid_t parent, std::function<std::vector<double>()> const& work) {
  // A copy left running by a program that was killed would hold the machine
  // for the rest of its solve.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  int const null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) _exit(1);
  try {
    std::vector<double> const answer = work();
    std::uint64_t const count = answer.size();
    bool const written = write_all(fd, reinterpret_cast<char const*>(&count), sizeof count) &&
                         write_all(fd, reinterpret_cast<char const*>(answer.data()), count * sizeof(double));
    _exit(written ? 0 : 1);
  } catch (...) {
    _exit(1);
  }
}

// The answer in bytes, when it is whole.
std::optional<std::vector<double>> decode(std::vector<char> const& bytes) {
  std::uint64_t count = 0;
  if (bytes.size() < sizeof count) return std::nullopt;
  std::memcpy(&count, bytes.data(), sizeof count);
  if (bytes.size() - sizeof count != count * sizeof(double)) return std::nullopt;
  std::vector<double> answer(count);
  // An empty answer has no storage to copy into (memcpy takes no null).
  if (count != 0) std::memcpy(answer.data(), bytes.data() + sizeof count, count * sizeof(double));
  return answer;
}

// Milliseconds to wait for the copy before looking at stop() and the
// deadline again; 0 when the deadline has passed.
int wait_ms(std::optional<steady::time_point> deadline) {
  auto wait = look_interval;
  if (deadline) {
    auto const now = steady::now();
    if (now >= *deadline) return 0;
    // Rounded up: a wait that ends before the deadline would only look again.
    wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
  }
  return static_cast<int>(wait.count());
}

}  // namespace

child_answer run_in_child(std::function<std::vector<double>()> const& work, std::optional<steady::time_point> deadline,
                          std::function<bool()> const& stop, std::optional<std::size_t> memory_mb) {
  if (memory_mb == std::size_t{0}) return {std::nullopt, true};
  if (stop() || wait_ms(deadline) == 0) return {};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  pid_t const parent = getpid();
  pid_t const child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (child == 0) {
    close(fds[0]);
    answer_from_child(fds[1], parent, work);
  }
  close(fds[1]);
  std::optional<child_memory_watch> memory;
  if (memory_mb) memory.emplace(child, *memory_mb);
  std::vector<char> bytes;
  bool ended = false;  // the copy closed its end: it has answered or died
  bool over_memory = false;
  for (;;) {
    int const ms = wait_ms(deadline);
    if (ms == 0 || stop()) break;
    if (memory && memory->reached()) {
      over_memory = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int const ready = poll(&p, 1, ms);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[65536];
    ssize_t const k = read(fds[0], buffer, sizeof buffer);
    if (k > 0) {
      bytes.insert(bytes.end(), buffer, buffer + k);
    } else if (k == 0) {
      ended = true;
      break;
    } else if (errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return {std::nullopt, over_memory};
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {std::nullopt, over_memory};
  return {decode(bytes), false};
}

}  // namespace zeph
