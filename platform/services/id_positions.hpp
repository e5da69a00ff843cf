#pragma once
// Positions by id in one flat table (open addressing, linear probing): a
// structure that keeps an entry for each of tens of thousands of open boxes
// finds each box's place without a heap allocation per box. The largest
// unsigned marks a free slot and cannot be kept: search node ids count up
// from 1.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/services/linear_probing.hpp"

namespace zeph {

class id_positions {
 public:
  // The position kept for id, if any.
  std::optional<std::uint32_t> find(unsigned id) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t at = home(id);; at = next(at)) {
      if (slots_[at].id == id) return slots_[at].position;
      if (slots_[at].id == empty) return std::nullopt;
    }
  }

  // Keeps position for id, replacing the one it had. The table fills to
  // three quarters: with ids spread by the hash, probes stay short there,
  // and a table for every open box costs 11 to 21 bytes a box, not 16 to 32.
  void set(unsigned id, std::uint32_t position) {
    if (4 * (size_ + 1) > 3 * slots_.size()) grow();
    std::size_t at = home(id);
    for (; slots_[at].id != empty; at = next(at))
      if (slots_[at].id == id) {
        slots_[at].position = position;
        return;
      }
    slots_[at] = {id, position};
    ++size_;
  }

  // Forgets id; nothing happens when it has no position.
  void erase(unsigned id) {
    if (slots_.empty()) return;
    std::size_t at = home(id);
    for (; slots_[at].id != id; at = next(at))
      if (slots_[at].id == empty) return;
    linear_probing::erase_at(slots_, at, slot{}, [](slot const& s) { return s.id == empty; },
                             [this](slot const& s) { return home(s.id); });
    --size_;
  }

  std::size_t size() const { return size_; }

 private:
  static constexpr unsigned empty = ~0u;
  struct slot {
    unsigned id = empty;
    std::uint32_t position = 0;
  };

  std::size_t home(unsigned id) const { return linear_probing::home(id, shift_); }
  std::size_t next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

  void grow() {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), slot{});
    shift_ = linear_probing::shift_for(slots_.size());
    size_ = 0;
    for (slot const& s : old)
      if (s.id != empty) set(s.id, s.position);
  }

  std::vector<slot> slots_;
  unsigned shift_ = 64;
  std::size_t size_ = 0;
};

}  // namespace zeph
