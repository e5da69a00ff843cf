#pragma once
// Per-walk memo of the results of shared nodes, so that a forward walk
// computes a node with several parents once instead of once per path. All
// copies of one evaluator share one memo; `start` at the beginning of every
// walk invalidates what an earlier walk over another box left behind, without
// touching the whole store.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace zeph {

template <class T>
class walk_memo {
public:
  void start() {
    if (++stamp_ == 0) {  // the stamps wrapped: forget everything explicitly
      std::fill(stamps_.begin(), stamps_.end(), 0u);
      stamp_ = 1;
    }
  }

  T const* find(unsigned node_num) const {
    if (node_num < stamps_.size() && stamps_[node_num] == stamp_)
      return &values_[node_num];
    return nullptr;
  }

  void store(unsigned node_num, T const& v) {
    if (node_num >= stamps_.size()) {
      stamps_.resize(node_num + 1, 0u);
      values_.resize(node_num + 1);
    }
    stamps_[node_num] = stamp_;
    // Made anew rather than assigned: some values (Taylor numbers) assign
    // only between equal degrees, and the slot may hold a default one.
    std::destroy_at(&values_[node_num]);
    std::construct_at(&values_[node_num], v);
  }

private:
  std::vector<T> values_;
  std::vector<unsigned> stamps_;
  unsigned stamp_ = 1;
};

// The handle the evaluators carry: copies of an evaluator share the memo.
template <class T>
using shared_walk_memo = std::shared_ptr<walk_memo<T>>;

namespace detail {

// Memos no evaluator holds, kept for the next one: a memo grows to the
// largest node number it met, so making one afresh for every walk would cost
// the size of the whole graph even for a walk over a single constraint.
template <class T>
struct walk_memo_pool {
  std::vector<std::unique_ptr<walk_memo<T>>> idle;
  walk_memo_pool() { open() = true; }
  ~walk_memo_pool() { open() = false; }
  // Still usable: a memo released after the thread's pool is gone is freed.
  static bool& open() {
    thread_local bool is_open = false;
    return is_open;
  }
};

template <class T>
walk_memo_pool<T>& memo_pool() {
  thread_local walk_memo_pool<T> pool;
  return pool;
}

}  // namespace detail

// A memo for a new evaluator, taken from those earlier evaluators released.
// Its stamps keep what they held from counting for the new walks.
template <class T>
shared_walk_memo<T> pooled_walk_memo() {
  auto& pool = detail::memo_pool<T>();
  std::unique_ptr<walk_memo<T>> memo;
  if (pool.idle.empty()) {
    memo = std::make_unique<walk_memo<T>>();
  } else {
    memo = std::move(pool.idle.back());
    pool.idle.pop_back();
  }
  return shared_walk_memo<T>(memo.release(), [](walk_memo<T>* m) {
    if (detail::walk_memo_pool<T>::open())
      detail::memo_pool<T>().idle.emplace_back(m);
    else
      delete m;
  });
}

}  // namespace zeph
