#include "platform/services/background_release.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services/hcs_parameters.hpp"
#include "platform/services/run_limits.hpp"

namespace {

// Notes which thread destroyed it, in the order of destruction.
struct witness {
  std::mutex& guard;
  std::vector<std::pair<int, std::thread::id>>& log;
  int name;
  ~witness() {
    std::lock_guard<std::mutex> lock(guard);
    log.emplace_back(name, std::this_thread::get_id());
  }
};

TEST(BackgroundRelease, ReleasesRunOneAfterTheOtherOutsideTheCallersThread) {
  std::mutex guard;
  std::vector<std::pair<int, std::thread::id>> log;
  EXPECT_FALSE(zeph_hcs::wait_for_background_release());
  for (int name : {1, 2, 3}) zeph_hcs::release_in_background(std::make_shared<witness>(guard, log, name));
  EXPECT_TRUE(zeph_hcs::wait_for_background_release());
  EXPECT_FALSE(zeph_hcs::wait_for_background_release());
  ASSERT_EQ(log.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(log[k].first, k + 1);
    EXPECT_NE(log[k].second, std::this_thread::get_id());
  }
}

// A budget that looks reached while a finished problem is still being freed
// must count what the process holds once it is freed.
TEST(BackgroundRelease, AReachedMemoryBudgetWaitsForTheRunningRelease) {
  std::atomic<bool> go{false}, freed{false};
  struct held {
    std::atomic<bool>& go;
    std::atomic<bool>& freed;
    ~held() {
      while (!go) std::this_thread::yield();
      freed = true;
    }
  };
  zeph_hcs::release_in_background(std::make_shared<held>(go, freed));
  zeph_hcs::hcs_parameters params;
  params.memory_budget_mb = 1;
  go = true;
  static_cast<void>(zeph_hcs::memory_budget_reached(params));
  EXPECT_TRUE(freed);
}

}  // namespace
