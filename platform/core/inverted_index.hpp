#pragma once
// Lists of values by key (keys 0 to keys - 1) laid out in one array, made
// from (key, value) pairs: who uses a node, who reads a step. Each key's
// values keep the order the pairs give them in.

#include <cstddef>
#include <span>
#include <vector>

namespace zeph {

class inverted_index {
 public:
  inverted_index() = default;
  // pairs(f) calls f(key, value) for every pair, each key below keys; it is
  // called twice (to count, then to fill) and must give the same pairs.
  template <class Pairs>
  inverted_index(std::size_t keys, Pairs pairs) : first_(keys + 1, 0) {
    pairs([this](std::size_t key, unsigned) { ++first_[key + 1]; });
    for (std::size_t k = 0; k < keys; ++k) first_[k + 1] += first_[k];
    values_.resize(first_[keys]);
    std::vector<unsigned> fill(first_.begin(), first_.end() - 1);
    pairs([this, &fill](std::size_t key, unsigned value) { values_[fill[key]++] = value; });
  }

  // The values of key; none for a key past the last.
  std::span<const unsigned> of(std::size_t key) const {
    if (key + 1 >= first_.size()) return {};
    return {values_.data() + first_[key], values_.data() + first_[key + 1]};
  }

 private:
  std::vector<unsigned> first_;  // by key, one past the last: where its values begin
  std::vector<unsigned> values_;
};

}  // namespace zeph
