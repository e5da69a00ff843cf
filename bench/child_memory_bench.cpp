// What watching a forked copy's memory costs the waiting program, as the
// program's heap grows: a first look, which reads the copy's private pages
// (a walk over all of its pages), and the looks after it, which mostly read
// its resident set alone. The copy shares the whole heap and holds nothing
// of its own, so that no look can end the watch.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "platform/services/child_memory.hpp"

namespace {

// A copy of the program with a heap of the given MB, every page touched, as
// a search's graph is; it waits until it is killed.
struct idle_copy {
  std::vector<char> heap;
  pid_t pid;
  explicit idle_copy(std::size_t mb) : heap(mb << 20) {
    std::memset(heap.data(), 1, heap.size());
    benchmark::DoNotOptimize(heap.data());
    pid = fork();
    if (pid == 0)
      for (;;) pause();
  }
  ~idle_copy() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

void BM_FirstLook(benchmark::State& state) {
  idle_copy copy(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    zeph::child_memory_watch watch(copy.pid, 1);
    benchmark::DoNotOptimize(watch.reached());
  }
}
BENCHMARK(BM_FirstLook)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_LaterLook(benchmark::State& state) {
  idle_copy copy(static_cast<std::size_t>(state.range(0)));
  zeph::child_memory_watch watch(copy.pid, 1);
  for (auto _ : state) benchmark::DoNotOptimize(watch.reached());
}
BENCHMARK(BM_LaterLook)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
