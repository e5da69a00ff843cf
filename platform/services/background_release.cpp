#include "platform/services/background_release.hpp"

#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

#include "platform/services/run_limits.hpp"

namespace zeph_hcs {

namespace {

// The process's end does not wait for the running release where the exit
// may free: it returns all memory at once, and what the release frees is
// reachable from nothing the exit destroys.
struct release_thread {
  std::thread running;
  ~release_thread() {
    if (!exit_may_free)
      wait();
    else if (running.joinable())
      running.detach();
  }
  bool wait() {
    if (!running.joinable()) return false;
    running.join();
    return true;
  }
};

release_thread& releases() {
  static release_thread thread;
  return thread;
}

}  // namespace

void release_in_background(std::shared_ptr<void const> garbage) {
  release_thread& r = releases();
  r.wait();
  // The limits' signals stay with the thread that acts on them: the new
  // thread starts with every signal blocked.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  r.running = std::thread([garbage = std::move(garbage)]() mutable {
    garbage.reset();
    return_freed_memory();
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool wait_for_background_release() { return releases().wait(); }

}  // namespace zeph_hcs
