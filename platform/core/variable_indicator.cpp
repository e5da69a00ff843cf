#include "api/variable_indicator.hpp"

#include <algorithm>
#include <string>

#include "api/exceptions.hpp"

namespace zeph {

namespace {

constexpr int bits_per_word = 32;

}  // namespace

variable_indicator::variable_indicator(int n) {
  if (n < 0)
    throw api_exception(api_data_error,
                        "variable_indicator: negative number of variables " + std::to_string(n));
  words_.assign(static_cast<std::size_t>(n / bits_per_word + (n % bits_per_word != 0)), 0);
}

void variable_indicator::set(int from, int to) {
  if (from >= to) return;
  const long capacity = static_cast<long>(words_.size()) * bits_per_word;
  if (from < 0 || to > capacity)
    throw api_exception(api_data_error, "variable_indicator: variables " + std::to_string(from) +
                                            " to " + std::to_string(to - 1) +
                                            " outside 0 to " + std::to_string(capacity - 1));
  while (from < to) {
    const int bit = from % bits_per_word;
    const int count = std::min(bits_per_word - bit, to - from);
    // A whole word at once where the range covers it.
    const word mask = count == bits_per_word ? ~word(0) : ((word(1) << count) - 1) << bit;
    words_[static_cast<std::size_t>(from / bits_per_word)] |= mask;
    from += count;
  }
}

bool variable_indicator::test(int k) const {
  if (k < 0) return false;
  const auto w = static_cast<std::size_t>(k / bits_per_word);
  return w < words_.size() && (words_[w] >> (k % bits_per_word) & 1u);
}

variable_indicator& variable_indicator::operator|=(const variable_indicator& other) {
  if (other.words_.size() > words_.size()) words_.resize(other.words_.size(), 0);
  for (std::size_t i = 0; i < other.words_.size(); ++i) words_[i] |= other.words_[i];
  return *this;
}

}  // namespace zeph
