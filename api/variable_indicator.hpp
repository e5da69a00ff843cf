#ifndef ZEPH_API_VARIABLE_INDICATOR_HPP
#define ZEPH_API_VARIABLE_INDICATOR_HPP

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zeph {

// A set of variable numbers with room for a fixed number of 32-variable
// words: variable k is bit k % 32 of word k / 32, counted from the least
// significant bit. Only words with a variable set are stored, so a node that
// depends on a few variables with high numbers (a multiplier of a large
// problem) costs a few words, not one per 32 variables of the problem.
class variable_indicator {
 public:
  using word = std::uint32_t;
  // A stored word: its number and its bits (never zero).
  using numbered_word = std::pair<std::uint32_t, word>;

  // Room for n variables, none set. A negative n raises api_exception (data error).
  explicit variable_indicator(int n = 0);
  virtual ~variable_indicator() = default;

  // Sets variables from .. to-1; nothing when from is not below to. A range that
  // starts below 0 or ends beyond the words raises api_exception (data error).
  void set(int from, int to);

  // Whether variable k is set; variables beyond the words are not.
  bool test(int k) const;

  // Whether some variable is set in both.
  bool intersects(const variable_indicator& other) const;

  // Adds the variables of other, growing to its number of words when it has more.
  variable_indicator& operator|=(const variable_indicator& other);

  // The variables set, increasing.
  std::vector<unsigned> variables() const;

  // Whether no variable is set (stored words are never zero).
  bool none() const { return words_.empty(); }

 private:
  std::size_t capacity_words_ = 0;
  std::vector<numbered_word> words_;
};

}  // namespace zeph

#endif
