#pragma once
// Per-walk memo of the results of shared nodes, so that a forward walk
// computes a node with several parents once instead of once per path. All
// copies of one evaluator share one memo; `start` at the beginning of every
// walk invalidates what an earlier walk over another box left behind, without
// touching the whole store.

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
    values_[node_num] = v;
  }

private:
  std::vector<T> values_;
  std::vector<unsigned> stamps_;
  unsigned stamp_ = 1;
};

// The handle the evaluators carry: copies of an evaluator share the memo.
template <class T>
using shared_walk_memo = std::shared_ptr<walk_memo<T>>;

}  // namespace zeph
