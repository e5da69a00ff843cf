#pragma once
// Lets the caller of a long load or set-up end it early. The worker counts
// its units of work (a term read, an expression built, a neighbour list
// scanned) with tick(); every few thousand ticks it asks the caller's check,
// which ends the work by throwing when a limit is reached. Asking only every
// few thousand ticks keeps the count the only cost on the inner loops.

#include <functional>
#include <utility>

namespace zeph {

class load_poll {
 public:
  load_poll() = default;
  // leave_to_exit: the process ends after this load's problem, so what an
  // ended load built is left to the exit. Freeing a half-built model of a
  // hundred thousand rows took half a second after the limit.
  explicit load_poll(std::function<void()> check, bool leave_to_exit = false)
      : check_(std::move(check)), leave_to_exit_(leave_to_exit) {}

  void tick() {
    if (++count_ % ticks_per_check == 0 && check_) check_();
  }
  // Asks the check now, between the stages of a load.
  void check() const {
    if (check_) check_();
  }
  bool leaves_to_exit() const { return leave_to_exit_; }

 private:
  static constexpr unsigned ticks_per_check = 4096;
  std::function<void()> check_;
  unsigned count_ = 0;
  bool leave_to_exit_ = false;
};

}  // namespace zeph
