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
  explicit load_poll(std::function<void()> check) : check_(std::move(check)) {}

  void tick() {
    if (++count_ % ticks_per_check == 0 && check_) check_();
  }
  // Asks the check now, between the stages of a load.
  void check() const {
    if (check_) check_();
  }

 private:
  static constexpr unsigned ticks_per_check = 4096;
  std::function<void()> check_;
  unsigned count_ = 0;
};

}  // namespace zeph
