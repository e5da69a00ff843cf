/*
 * Packs the ranges that differ from a shared set into one block of 8-byte words and reads them
 * back by variable number. made_of counts the two kinds of change, has allocate write the header,
 * then fills in numbers and bounds; the accessors derive their positions from that header, so it
 * must be written first. find bisects the two sorted number lists in turn and takes an unmoved end
 * from the shared ranges, which must be the ones the changes were taken against.
 */
#include "platform/services/range_changes.hpp"

#include <algorithm>
#include <limits>

namespace zeph {

namespace {

// The first place in [first, last) whose number, read by key, is not below j.
template <class Key>
std::size_t first_not_below(std::size_t first, std::size_t last, unsigned j, Key key) {
  // Places before first hold numbers below j, those from last on do not; this needs ascending
  // numbers. An empty stretch returns first, so callers compare the result with the end before
  // reading there.
  while (first < last) {
    std::size_t const mid = first + (last - first) / 2;
    if (key(mid) < j)
      first = mid + 1;
    else
      last = mid;
  }
  return first;
}

}  // namespace

range_changes::range_changes(range_changes const& other) {
  if (!other.block_) return;
  std::size_t const n = words(other.ends_count(), other.both_count(), other.wide());
  block_ = std::make_unique_for_overwrite<std::uint64_t[]>(n);
  std::copy(other.block_.get(), other.block_.get() + n, block_.get());
}

range_changes& range_changes::operator=(range_changes const& other) {
  // The copy is complete before it is moved in, so a failed allocation leaves this object as it
  // was.
  if (this != &other) *this = range_changes(other);
  return *this;
}

// One list for each thread, so its contents last only until the next use on the same thread.
std::vector<range_changes::change>& range_changes::scratch() {
  thread_local std::vector<change> found;
  return found;
}

range_changes range_changes::made_of(std::span<interval const> shared, std::span<change const> found) {
  range_changes out;
  if (found.empty()) return out;
  auto const one_end = [&shared](change const& c) {
    return identical(c.range.inf(), shared[c.number].inf()) || identical(c.range.sup(), shared[c.number].sup());
  };
  auto const ends = static_cast<std::uint32_t>(std::count_if(found.begin(), found.end(), one_end));
  // The largest number kept is below twice the largest variable's number.
  bool const wide = 2 * std::size_t{found.back().number} + 1 > std::numeric_limits<std::uint16_t>::max();
  // The last change has the greatest number, so it alone decides the width: 32767 gives 65535,
  // which still fits in 16 bits, while 32768 needs 32.
  out.allocate(ends, static_cast<std::uint32_t>(found.size()) - ends, wide);
  std::size_t const start = out.bounds_start();
  std::size_t e = 0, b = ends;
  for (change const& c : found) {
    if (one_end(c)) {
      bool const upper_moved = identical(c.range.inf(), shared[c.number].inf());
      // Variable 5 is kept as 11 when its upper end moved and as 10 when its lower did. Doubling
      // keeps the order that find's bisection needs.
      out.set_number(e, 2 * c.number + (upper_moved ? 1 : 0));
      out.set_bound(start + e, upper_moved ? c.range.sup() : c.range.inf());
      ++e;
    } else {
      out.set_number(b, c.number);
      // Two-bound entries follow the ends single bounds: with ends = 3, the second of them (b = 4)
      // starts at start + 5.
      std::size_t const at = start + ends + 2 * (b - ends);
      out.set_bound(at, c.range.inf());
      out.set_bound(at + 1, c.range.sup());
      ++b;
    }
  }
  return out;
}

// Rounds up to whole words: five 16-bit numbers take 2 words, and so do three 32-bit ones.
std::size_t range_changes::number_words(std::size_t numbers, bool wide) {
  return wide ? (numbers + 1) / 2 : (numbers + 3) / 4;
}

std::size_t range_changes::words(std::size_t ends, std::size_t both, bool wide) {
  return 1 + number_words(ends + both, wide) + ends + 2 * both;
}

void range_changes::allocate(std::uint32_t ends, std::uint32_t both, bool wide) {
  block_ = std::make_unique<std::uint64_t[]>(words(ends, both, wide));
  // The width flag shares a word with the count of both, which must therefore stay below 2^31.
  std::uint32_t const counts[2] = {ends, both | (wide ? wide_bit : 0)};
  std::memcpy(block_.get(), counts, sizeof counts);
}

std::uint32_t range_changes::header(std::size_t i) const {
  std::uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<unsigned char const*>(block_.get()) + i * sizeof v, sizeof v);
  return v;
}

std::uint32_t range_changes::number(std::size_t i, bool wide) const {
  auto const* const numbers = reinterpret_cast<unsigned char const*>(block_.get() + 1);
  if (wide) {
    std::uint32_t v = 0;
    std::memcpy(&v, numbers + i * sizeof v, sizeof v);
    return v;
  }
  std::uint16_t v = 0;
  std::memcpy(&v, numbers + i * sizeof v, sizeof v);
  return v;
}

void range_changes::set_number(std::size_t i, std::uint32_t v) {
  auto* const numbers = reinterpret_cast<unsigned char*>(block_.get() + 1);
  if (wide()) {
    std::memcpy(numbers + i * sizeof v, &v, sizeof v);
    return;
  }
  // Loses nothing, because made_of chose the width from the greatest number.
  auto const narrow = static_cast<std::uint16_t>(v);
  std::memcpy(numbers + i * sizeof narrow, &narrow, sizeof narrow);
}

// i counts words from the start of the block, header included, so callers add bounds_start().
double range_changes::bound(std::size_t i) const {
  double v = 0.0;
  std::memcpy(&v, block_.get() + i, sizeof v);
  return v;
}

void range_changes::set_bound(std::size_t i, double v) { std::memcpy(block_.get() + i, &v, sizeof v); }

std::size_t range_changes::bounds_start() const { return 1 + number_words(size(), wide()); }

std::optional<interval> range_changes::find(unsigned j, std::span<interval const> shared) const {
  std::size_t const ends = ends_count(), both = both_count();
  if (ends + both == 0) return std::nullopt;
  std::size_t const start = bounds_start();
  bool const wide_numbers = wide();
  auto const number_at = [this, wide_numbers](std::size_t i) { return number(i, wide_numbers); };
  // Halving drops the flag for the moved end, so either form of variable j is found.
  std::size_t const e = first_not_below(0, ends, j, [&number_at](std::size_t i) { return number_at(i) / 2; });
  if (e < ends && number_at(e) / 2 == j) {
    double const moved = bound(start + e);
    return number_at(e) % 2 == 1 ? raw(shared[j].inf(), moved) : raw(moved, shared[j].sup());
  }
  // A variable is in one list only, so the second is searched just when the first lacks it.
  std::size_t const b = first_not_below(ends, ends + both, j, number_at);
  if (b == ends + both || number_at(b) != j) return std::nullopt;
  std::size_t const at = start + ends + 2 * (b - ends);
  return raw(bound(at), bound(at + 1));
}

}  // namespace zeph
