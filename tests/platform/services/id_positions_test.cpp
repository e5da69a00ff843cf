// The flat id table, and the slots found through it, against a std::map
// under random changes and look-ups. Ids from a small range and from runs of
// consecutive numbers crowd the probe runs, so erasures move entries back
// across the table's end as well as within it.

#include "platform/services/id_positions.hpp"
#include "platform/services/id_slots.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>

namespace {

TEST(IdPositions, AgreesWithAMapUnderRandomChanges) {
  for (unsigned const range : {40u, 3000u}) {
    std::mt19937 rng(7 + range);
    zeph::id_positions table;
    std::map<unsigned, std::uint32_t> model;
    for (int step = 0; step < 60000; ++step) {
      unsigned const id = std::uniform_int_distribution<unsigned>(0, range)(rng);
      int const what = std::uniform_int_distribution<int>(0, 2)(rng);
      if (what == 0) {
        auto const position = static_cast<std::uint32_t>(step);
        table.set(id, position);
        model[id] = position;
      } else if (what == 1) {
        table.erase(id);
        model.erase(id);
      }
      auto const kept = model.find(id);
      ASSERT_EQ(table.find(id), kept == model.end() ? std::nullopt : std::optional<std::uint32_t>(kept->second))
          << "id " << id << ", step " << step;
      ASSERT_EQ(table.size(), model.size());
    }
    for (auto const& [id, position] : model) EXPECT_EQ(table.find(id), position);
  }
}

// Taking a value out moves the last one into its place: every id must
// still find its own value, take_any must empty the slots, and for_each
// must visit exactly the values kept.
TEST(IdSlots, AgreesWithAMapUnderRandomChanges) {
  std::mt19937 rng(11);
  zeph::id_slots<std::uint64_t> slots;
  std::map<unsigned, std::uint64_t> model;
  for (int step = 0; step < 40000; ++step) {
    unsigned const id = std::uniform_int_distribution<unsigned>(0, 500)(rng);
    int const what = std::uniform_int_distribution<int>(0, 3)(rng);
    if (what == 0) {
      std::uint64_t const value = 1000 * static_cast<std::uint64_t>(step) + id;
      EXPECT_EQ(slots.emplace(id, value), model.emplace(id, value).first->second);
    } else if (what == 1) {
      auto const kept = model.find(id);
      EXPECT_EQ(slots.take(id), kept == model.end() ? 0 : kept->second);
      if (kept != model.end()) model.erase(kept);
    } else if (what == 2 && step % 50 == 0) {
      std::map<unsigned, std::uint64_t> seen;
      slots.for_each([&seen](unsigned k, std::uint64_t v) { EXPECT_TRUE(seen.emplace(k, v).second); });
      ASSERT_EQ(seen, model) << "step " << step;
    }
    std::uint64_t const* found = slots.find(id);
    auto const kept = model.find(id);
    ASSERT_EQ(found == nullptr, kept == model.end()) << "id " << id << ", step " << step;
    if (found != nullptr) {
      EXPECT_EQ(*found, kept->second);
    }
    ASSERT_EQ(slots.size(), model.size());
  }
  while (!slots.empty()) {
    std::uint64_t const v = slots.take_any();
    EXPECT_EQ(model.erase(static_cast<unsigned>(v % 1000)), 1u);
  }
  EXPECT_TRUE(model.empty());
}

}  // namespace
