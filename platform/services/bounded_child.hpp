#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace zeph {

// Runs work in a forked copy of this process and waits for its answer until
// the deadline passes or stop() turns true; a copy that has not answered by
// then is killed. Code that cannot be interrupted (a third-party solver's
// factorisation may take minutes and looks at no clock) thus never holds the
// program past its time limit or past an interrupt, and a crash in it ends
// the copy alone.
// The copy's changes to memory stay its own: work answers through what it
// returns. The copy writes nothing on the program's streams (its standard
// output and error go to /dev/null) and dies with the program.
// A copy that holds memory_mb or more beyond what it shares with the program
// (child_memory_watch) is killed too: a third-party solver's allocations
// count against the program's memory budget.
// stop() and the copy's memory are looked at at least every look_interval
// while the copy runs.
struct child_answer {
  // The doubles work returned; nothing when it was stopped, ran past the
  // deadline or its memory, threw, or the copy died or could not be made.
  std::optional<std::vector<double>> values;
  // Whether the copy was killed for its memory, or not made because the
  // allowance was 0.
  bool over_memory = false;
};
child_answer run_in_child(std::function<std::vector<double>()> const& work,
                          std::optional<std::chrono::steady_clock::time_point> deadline,
                          std::function<bool()> const& stop, std::optional<std::size_t> memory_mb = std::nullopt);

inline constexpr std::chrono::milliseconds look_interval{20};

}  // namespace zeph
