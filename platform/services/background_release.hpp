#pragma once
// Frees what a finished problem made while the next problem runs. A large
// search graph with its database is millions of small blocks scattered over
// the heap; freeing them takes seconds, which in the problem's own thread
// would start the next file that much after its limit. One release runs at a
// time: a new one and a memory budget that is reached wait for the running
// one, so at most one finished problem's memory is still held while the next
// one runs. The process's end leaves it to the exit, which returns all
// memory at once (under the leak checker it waits for it).

#include <memory>

namespace zeph_hcs {

// Whether memory may be left to the process's exit. The leak checker would
// count it as a leak.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool exit_may_free = false;
#elif defined(__has_feature)
inline constexpr bool exit_may_free = !__has_feature(address_sanitizer);
#else
inline constexpr bool exit_may_free = true;
#endif

// Drops garbage (the last owner of what it holds) in a thread of its own,
// once the release before it is done, and gives the freed memory back to the
// system. What garbage holds must be reachable from nothing else: no other
// thread may touch it.
void release_in_background(std::shared_ptr<void const> garbage);

// Waits until the running release, if any, is done. True when one was.
bool wait_for_background_release();

}  // namespace zeph_hcs
