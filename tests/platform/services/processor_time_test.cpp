#include "platform/services/processor_time.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/services/bounded_child.hpp"

namespace {

// The processor time a copy spent on a local optimization is the run's
// own: a report of it must not drop the copy's share. The process's own
// count leaves it out.
TEST(ProcessorTime, CountsTheCopiesThatAnswered) {
  double const before = zeph::processor_seconds();
  double const own_before = zeph::own_processor_seconds();
  auto const reply = zeph::run_in_child(
      [] {
        // Busy until the copy, whose count starts at 0, has used a tenth
        // of a second.
        volatile double sink = 0;
        while (zeph::processor_seconds() < 0.1)
          for (int i = 0; i < 100000; ++i) sink = sink + 1.0;
        return std::vector<double>{sink};
      },
      std::nullopt, [] { return false; });
  ASSERT_TRUE(reply.values);
  double const own = zeph::own_processor_seconds() - own_before;
  double const all = zeph::processor_seconds() - before;
  EXPECT_GE(all, 0.1);
  EXPECT_GE(all - own, 0.1);
}

// Work that looks at no clock (here it never ends by itself) still ends
// once its copy has used the processor time it was given.
TEST(ProcessorTime, ACopyEndsOnceItHasUsedItsProcessorTime) {
  auto const reply = zeph::run_in_child(
      [] {
        zeph::end_after_processor_time(0.5);
        volatile double sink = 0;
        while (sink >= 0) sink = sink + 1.0;
        return std::vector<double>{sink};
      },
      std::nullopt, [] { return false; });
  EXPECT_FALSE(reply.values);
  EXPECT_FALSE(reply.over_memory);
}

}  // namespace
