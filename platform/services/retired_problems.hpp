#pragma once
// Closed problems whose memory is freed a slice at a time while the next
// problem runs. A search of a few hundred thousand boxes leaves as many
// graph nodes, each a dozen small blocks; freeing them at once took seconds
// after the problem's limit, before the next file could start. Freeing them
// in the solving thread, in slices between the next search's steps, keeps
// the next file's start at the limit and needs no second thread.

#include <cstddef>
#include <memory>

namespace zeph_hcs {

class problem_session;

// Takes over a closed problem: its engines go now, its search graph a slice
// at a time, the rest once the graph is gone.
void retire_problem(std::unique_ptr<problem_session> s);

// Frees about a millisecond's worth of what retired problems hold, unless
// the last slice ended less than two milliseconds ago: the search loses at
// most a third of its time to its predecessors' memory. Called wherever the
// search checks its limits.
void free_retired_slice();

// Frees everything retired problems hold; false when they held nothing.
bool free_all_retired();

// Whether a retired problem still holds memory.
bool retired_pending();

}  // namespace zeph_hcs
