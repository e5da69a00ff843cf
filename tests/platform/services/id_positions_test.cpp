// The flat id table against a std::map under random changes and look-ups. Ids from a small range and from runs of
// consecutive numbers crowd the probe runs, so erasures move entries back
// across the table's end as well as within it.

#include "platform/services/id_positions.hpp"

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

}  // namespace
