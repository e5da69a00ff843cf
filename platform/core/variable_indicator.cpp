#include "api/variable_indicator.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>
#include <string>

#include "api/exceptions.hpp"

namespace zeph {

namespace {

constexpr int bits_per_word = 32;

using numbered_word = variable_indicator::numbered_word;

bool word_before(const numbered_word& w, std::uint32_t number) { return w.first < number; }

// The stored word with that number, or end.
std::vector<numbered_word>::const_iterator find_word(const std::vector<numbered_word>& words,
                                                     std::uint32_t number) {
  auto it = std::lower_bound(words.begin(), words.end(), number, word_before);
  return it != words.end() && it->first == number ? it : words.end();
}

// Whether a word of probe meets the words of the (much longer) sorted list.
bool probe_meets(const std::vector<numbered_word>& probe, const std::vector<numbered_word>& list) {
  for (const auto& [number, bits] : probe) {
    auto it = find_word(list, number);
    if (it != list.end() && (it->second & bits)) return true;
  }
  return false;
}

}  // namespace

variable_indicator::variable_indicator(int n) {
  if (n < 0)
    throw api_exception(api_data_error,
                        "variable_indicator: negative number of variables " + std::to_string(n));
  capacity_words_ = static_cast<std::size_t>(n / bits_per_word + (n % bits_per_word != 0));
}

void variable_indicator::set(int from, int to) {
  if (from >= to) return;
  const long capacity = static_cast<long>(capacity_words_) * bits_per_word;
  if (from < 0 || to > capacity)
    throw api_exception(api_data_error, "variable_indicator: variables " + std::to_string(from) +
                                            " to " + std::to_string(to - 1) +
                                            " outside 0 to " + std::to_string(capacity - 1));
  // Words beyond the last stored one are appended; the others are merged.
  const bool beyond = words_.empty() || words_.back().first < static_cast<std::uint32_t>(from / bits_per_word);
  variable_indicator range;
  std::vector<numbered_word>& out = beyond ? words_ : range.words_;
  out.reserve(out.size() + static_cast<std::size_t>((to - 1) / bits_per_word - from / bits_per_word + 1));
  while (from < to) {
    const int bit = from % bits_per_word;
    const int count = std::min(bits_per_word - bit, to - from);
    // A whole word at once where the range covers it.
    const word mask = count == bits_per_word ? ~word(0) : ((word(1) << count) - 1) << bit;
    out.emplace_back(static_cast<std::uint32_t>(from / bits_per_word), mask);
    from += count;
  }
  if (!beyond) *this |= range;
}

bool variable_indicator::test(int k) const {
  if (k < 0) return false;
  auto it = find_word(words_, static_cast<std::uint32_t>(k / bits_per_word));
  return it != words_.end() && (it->second >> (k % bits_per_word) & 1u);
}

bool variable_indicator::intersects(const variable_indicator& other) const {
  const auto& a = words_;
  const auto& b = other.words_;
  if (a.empty() || b.empty() || a.back().first < b.front().first || b.back().first < a.front().first)
    return false;
  // A few words against many (one changed variable against a large node):
  // look each up rather than walking the long list.
  if (8 * a.size() < b.size()) return probe_meets(a, b);
  if (8 * b.size() < a.size()) return probe_meets(b, a);
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (i->first < j->first)
      ++i;
    else if (j->first < i->first)
      ++j;
    else if (i++->second & j++->second)
      return true;
  }
  return false;
}

variable_indicator& variable_indicator::operator|=(const variable_indicator& other) {
  capacity_words_ = std::max(capacity_words_, other.capacity_words_);
  const auto& b = other.words_;
  if (b.empty()) return *this;
  // Parents gather their children's words one child at a time; the words
  // usually lie beyond the ones gathered so far or among them, and both
  // cases must stay cheap for a node with many children.
  if (words_.empty() || words_.back().first < b.front().first) {
    words_.insert(words_.end(), b.begin(), b.end());
    return *this;
  }
  std::vector<numbered_word> missing;
  auto from = words_.begin();
  for (const auto& w : b) {
    from = std::lower_bound(from, words_.end(), w.first, word_before);
    if (from != words_.end() && from->first == w.first)
      from->second |= w.second;
    else
      missing.push_back(w);
  }
  if (missing.empty()) return *this;
  std::vector<numbered_word> merged;
  merged.reserve(words_.size() + missing.size());
  std::merge(words_.begin(), words_.end(), missing.begin(), missing.end(),
             std::back_inserter(merged),
             [](const numbered_word& x, const numbered_word& y) { return x.first < y.first; });
  words_ = std::move(merged);
  return *this;
}

std::vector<unsigned> variable_indicator::variables() const {
  std::size_t count = 0;
  for (auto [number, bits] : words_) count += static_cast<std::size_t>(std::popcount(bits));
  std::vector<unsigned> result;
  result.reserve(count);
  for (auto [number, bits] : words_)
    for (word rest = bits; rest != 0; rest &= rest - 1)
      result.push_back(number * bits_per_word + static_cast<unsigned>(std::countr_zero(rest)));
  return result;
}

}  // namespace zeph
