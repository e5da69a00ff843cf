#pragma once

#include <chrono>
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
// The doubles work returned; nothing when it was stopped, ran past the
// deadline, threw, or the copy died or could not be made.
// stop() is asked at least every look_interval while the copy runs.
std::optional<std::vector<double>> run_in_child(std::function<std::vector<double>()> const& work,
                                                std::optional<std::chrono::steady_clock::time_point> deadline,
                                                std::function<bool()> const& stop);

inline constexpr std::chrono::milliseconds look_interval{20};

}  // namespace zeph
