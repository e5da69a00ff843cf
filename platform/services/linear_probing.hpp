#pragma once
// What the search's flat tables keyed by id share: linear probing over a
// table of a power-of-two number of slots, the home slot of an id, and the
// removal of an entry from its run.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeph::linear_probing {

// The shift that home takes for a table of size slots.
inline unsigned shift_for(std::size_t size) { return 64 - static_cast<unsigned>(std::countr_zero(size)); }

// Fibonacci hashing: ids come in runs of consecutive numbers, which the
// multiplication spreads over the table.
inline std::size_t home(unsigned id, unsigned shift) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> shift);
}

// Frees slot at, then moves back each later entry of its run that may take
// the freed slot (its home lies cyclically outside the stretch between the
// two), so that every probe still reaches its entry before a free slot.
// free: what a free slot holds; is_free(slot) and home_of(slot) read a slot.
template <class Slot, class IsFree, class HomeOf>
void erase_at(std::vector<Slot>& slots, std::size_t at, Slot const& free, IsFree is_free, HomeOf home_of) {
  std::size_t const last = slots.size() - 1;
  std::size_t gap = at;
  for (std::size_t k = (gap + 1) & last; !is_free(slots[k]); k = (k + 1) & last) {
    std::size_t const h = home_of(slots[k]);
    bool const stays = gap < k ? gap < h && h <= k : gap < h || h <= k;
    if (stays) continue;
    slots[gap] = slots[k];
    gap = k;
  }
  slots[gap] = free;
}

}  // namespace zeph::linear_probing
