#pragma once
// The variable ranges in which a stored box differs from the ranges it
// shares with the boxes stored beside it. A split, and most narrowings after
// it, move one end of a range: such a change keeps that end alone (its
// variable number and one bound, 10 or 12 bytes), the other end read from
// the shared range, where a whole range with its number took 20. A change
// of both ends keeps both (18 or 20 bytes). A variable number takes 16 bits
// when every number of the box fits there (a model of fewer than 32,768
// variables), else 32. Every bound is kept bit for bit, so the ranges read
// back exactly as they were given, the sign of a zero included.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/core/interval.hpp"

namespace zeph {

class range_changes {
 public:
  range_changes() = default;
  range_changes(range_changes const& other);
  range_changes(range_changes&& other) noexcept = default;
  range_changes& operator=(range_changes const& other);
  range_changes& operator=(range_changes&& other) noexcept = default;
  ~range_changes() = default;

  // The ranges range(j), j below shared.size(), that differ from shared[j];
  // none when more than most of them differ (the box then does better with
  // ranges of its own).
  template <class Range>
  static std::optional<range_changes> of(std::span<interval const> shared, Range range, std::size_t most);

  std::size_t size() const { return ends_count() + both_count(); }
  // The changed range of variable j over shared (the ranges the changes were
  // taken against), or none when j kept its shared range.
  std::optional<interval> find(unsigned j, std::span<interval const> shared) const;
  // f(j, range) for every changed variable j.
  template <class F>
  void for_each(std::span<interval const> shared, F f) const;

 private:
  // One block of 8-byte words: the two counts (the second's top bit set
  // when the numbers take 32 bits), the numbers of the changes of one end
  // (each doubled, plus one when it is the upper end that moved) and those
  // of both ends, each sorted, then the bounds in the same order: one for a
  // change of one end, two for a change of both.
  static std::size_t words(std::size_t ends, std::size_t both, bool wide);
  static std::size_t number_words(std::size_t numbers, bool wide);
  // Takes room for the counts given and writes them.
  void allocate(std::uint32_t ends, std::uint32_t both, bool wide);
  static constexpr std::uint32_t wide_bit = 1U << 31;
  std::uint32_t ends_count() const { return block_ ? header(0) : 0; }
  std::uint32_t both_count() const { return block_ ? header(1) & ~wide_bit : 0; }
  bool wide() const { return block_ && (header(1) & wide_bit) != 0; }
  std::uint32_t header(std::size_t i) const;
  // Number i, its width given (read once for a walk over many).
  std::uint32_t number(std::size_t i, bool wide) const;
  void set_number(std::size_t i, std::uint32_t v);
  double bound(std::size_t i) const;
  void set_bound(std::size_t i, double v);
  // The place of the first bound.
  std::size_t bounds_start() const;
  // A variable's number and its changed range.
  struct change {
    std::uint32_t number;
    interval range;
  };
  // Room for the changes that of finds, kept from one call to the next.
  static std::vector<change>& scratch();
  // The changes found, in ascending order of their numbers, over shared.
  static range_changes made_of(std::span<interval const> shared, std::span<change const> found);
  // Bit for bit: a zero's sign and a NaN's payload count.
  static bool identical(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }
  // The range of these bounds as they are, without the constructor's
  // normal form.
  static interval raw(double lo, double hi) {
    static_assert(std::is_standard_layout_v<interval> && std::is_trivially_copyable_v<interval> &&
                  sizeof(interval) == 2 * sizeof(double));
    double const bounds[2] = {lo, hi};
    interval r;
    std::memcpy(&r, bounds, sizeof r);
    return r;
  }

  std::unique_ptr<std::uint64_t[]> block_;
};

template <class Range>
std::optional<range_changes> range_changes::of(std::span<interval const> shared, Range range, std::size_t most) {
  // A number is kept doubled in 32 bits at most, and the changes are
  // counted in 31.
  if (shared.size() > (std::size_t{1} << 31)) return std::nullopt;
  // One look at every variable finds the changes; the block is then written
  // from them alone.
  std::vector<change>& found = scratch();
  found.clear();
  for (std::size_t j = 0; j < shared.size(); ++j) {
    interval const r = range(j);
    if (identical(r.inf(), shared[j].inf()) && identical(r.sup(), shared[j].sup())) continue;
    if (found.size() == most) return std::nullopt;
    found.push_back({static_cast<std::uint32_t>(j), r});
  }
  return made_of(shared, found);
}

template <class F>
void range_changes::for_each(std::span<interval const> shared, F f) const {
  std::size_t const ends = ends_count(), both = both_count(), start = bounds_start();
  bool const wide_numbers = wide();
  for (std::size_t i = 0; i < ends; ++i) {
    std::uint32_t const w = number(i, wide_numbers);
    unsigned const j = w / 2;
    double const moved = bound(start + i);
    f(j, w % 2 == 1 ? raw(shared[j].inf(), moved) : raw(moved, shared[j].sup()));
  }
  for (std::size_t i = 0; i < both; ++i)
    f(number(ends + i, wide_numbers), raw(bound(start + ends + 2 * i), bound(start + ends + 2 * i + 1)));
}

}  // namespace zeph
