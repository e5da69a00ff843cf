// The block pool and the allocator over it: a map on pooled nodes agrees
// with a map on the heap through random insertions and removals, given-back
// blocks are taken again, and a copied map owns its own pool while a moved
// one takes its pool along.

#include "platform/core/block_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

using pooled_map = std::map<int, std::string, std::less<int>, zeph::pooled_allocator<std::pair<int const, std::string>>>;

TEST(BlockPool, GivenBackBlocksAreTakenAgainAndEveryBlockIsItsOwn) {
  zeph::block_pool pool(24, 8);
  std::set<void*> taken;
  for (int k = 0; k < 1000; ++k) {
    void* const b = pool.take();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
    EXPECT_TRUE(taken.insert(b).second);
  }
  void* const last = *taken.rbegin();
  pool.give_back(last);
  EXPECT_EQ(pool.take(), last);
}

TEST(BlockPool, APooledMapAgreesWithAMapThroughInsertionsRemovalsCopiesAndMoves) {
  std::mt19937 rng(11);
  pooled_map pooled;
  std::map<int, std::string> oracle;
  for (int step = 0; step < 5000; ++step) {
    int const key = std::uniform_int_distribution<int>(0, 300)(rng);
    int const what = std::uniform_int_distribution<int>(0, 9)(rng);
    if (what < 6) {
      pooled[key] = std::to_string(step);
      oracle[key] = std::to_string(step);
    } else if (what < 9) {
      EXPECT_EQ(pooled.erase(key), oracle.erase(key));
    } else {
      // A copy is a map of its own; moved back, it brings its nodes along.
      pooled_map copy(pooled);
      copy[-1] = "copy only";
      ASSERT_EQ(pooled.count(-1), 0u);
      pooled.clear();
      copy.erase(-1);
      pooled = std::move(copy);
    }
    ASSERT_TRUE(std::equal(pooled.begin(), pooled.end(), oracle.begin(), oracle.end())) << "step " << step;
  }
}

}  // namespace
