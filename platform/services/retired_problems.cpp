#include "platform/services/retired_problems.hpp"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "platform/services/problem_session.hpp"

namespace zeph_hcs {

namespace {

using clock = std::chrono::steady_clock;

constexpr auto slice_time = std::chrono::milliseconds(1);
constexpr auto pause_between_slices = std::chrono::milliseconds(2);
// Pieces (graph nodes) freed between two looks at the clock: a node takes a
// few microseconds when its blocks are scattered over a large heap.
constexpr std::size_t pieces_per_look = 32;

// Never destroyed: what is still retired at the process's exit is left to
// the exit, which returns it at once (and a leak checker sees it reachable).
std::deque<std::function<bool(std::size_t)>>& retired() {
  static auto* const held = new std::deque<std::function<bool(std::size_t)>>();
  return *held;
}

clock::time_point next_slice{};

}  // namespace

void retire_problem(std::unique_ptr<problem_session> s) {
  if (s == nullptr) return;
  // Engines (the local optimizer, the LP solver, those the graph's hooks
  // hold) go with the problem's end, as they always did, before the next
  // problem sets up its own; what is left is plain data.
  s->steps.local_optimizer.reset();
  s->steps.relaxation.reset();
  if (s->graph) s->graph->drop_hooks();
  s->node.reset();
  // A problem is freed graph node by graph node, then as a whole.
  retired().emplace_back([closed = std::shared_ptr<problem_session>(std::move(s))](std::size_t count) {
    return closed->graph == nullptr || closed->graph->release_some(count);
  });
}

void free_retired_slice() {
  if (retired().empty()) return;
  clock::time_point now = clock::now();
  if (now < next_slice) return;
  clock::time_point const end = now + slice_time;
  while (!retired().empty() && now < end) {
    if (retired().front()(pieces_per_look)) retired().pop_front();
    now = clock::now();
  }
  next_slice = now + pause_between_slices;
}

bool free_all_retired() {
  if (retired().empty()) return false;
  retired().clear();
  return true;
}

bool retired_pending() { return !retired().empty(); }

}  // namespace zeph_hcs
