#ifndef ZEPH_API_VARIABLE_INDICATOR_HPP
#define ZEPH_API_VARIABLE_INDICATOR_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeph {

// A set of variable numbers: variable k is bit k % 32 of word k / 32, counted from
// the least significant bit.
class variable_indicator {
 public:
  using word = std::uint32_t;

  // Room for n variables, none set. A negative n raises api_exception (data error).
  explicit variable_indicator(int n = 0);
  virtual ~variable_indicator() = default;

  // Sets variables from .. to-1; nothing when from is not below to. A range that
  // starts below 0 or ends beyond the words raises api_exception (data error).
  void set(int from, int to);

  // Whether variable k is set; variables beyond the words are not.
  bool test(int k) const;

  // Whether some variable is set in both, over the words they have in common.
  bool intersects(const variable_indicator& other) const {
    const std::size_t n = std::min(words_.size(), other.words_.size());
    for (std::size_t i = 0; i < n; ++i)
      if (words_[i] & other.words_[i]) return true;
    return false;
  }

  // Adds the variables of other, growing to its number of words when it has more.
  variable_indicator& operator|=(const variable_indicator& other);

  const std::vector<word>& words() const { return words_; }

 private:
  std::vector<word> words_;
};

}  // namespace zeph

#endif
