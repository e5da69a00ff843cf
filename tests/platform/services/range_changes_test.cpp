// The changes of a stored box read back bit for bit, whichever ends moved,
// through a look-up by number and a walk over all of them, also after a copy
// and a move.

#include "platform/services/range_changes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using zeph::interval;

bool identical(interval const& a, interval const& b) {
  return std::bit_cast<std::uint64_t>(a.inf()) == std::bit_cast<std::uint64_t>(b.inf()) &&
         std::bit_cast<std::uint64_t>(a.sup()) == std::bit_cast<std::uint64_t>(b.sup());
}

// Every changed range and only those, by look-up and by the walk.
void expect_reads(zeph::range_changes const& changes, std::vector<interval> const& shared,
                  std::map<unsigned, interval> const& expected, char const* what) {
  EXPECT_EQ(changes.size(), expected.size()) << what;
  for (unsigned j = 0; j < shared.size(); ++j) {
    auto const found = changes.find(j, shared);
    auto const want = expected.find(j);
    ASSERT_EQ(found.has_value(), want != expected.end()) << what << ", variable " << j;
    if (found) {
      EXPECT_TRUE(identical(*found, want->second)) << what << ", variable " << j;
    }
  }
  std::map<unsigned, interval> walked;
  changes.for_each(shared, [&](unsigned j, interval const& r) { EXPECT_TRUE(walked.emplace(j, r).second) << what; });
  ASSERT_EQ(walked.size(), expected.size()) << what;
  for (auto const& [j, r] : expected) EXPECT_TRUE(identical(walked.at(j), r)) << what << ", variable " << j;
}

TEST(RangeChanges, ReadBackEveryKindOfChangeExactly) {
  // Shared ranges with zeros of both signs and unbounded ends; the changes
  // move the lower end, the upper end, both, or a zero's sign alone (which
  // is a change), and some variables keep their range.
  double const inf = std::numeric_limits<double>::infinity();
  std::vector<interval> const shared = {interval(-1.0, 1.0), interval(-0.0, 0.0), interval(-inf, 3.0),
                                        interval(2.0, inf),  interval(-inf, inf), interval(0.0, 0.0),
                                        interval(-5.0, 5.0), interval(1.0, 2.0)};
  std::map<unsigned, interval> const expected = {
      {0, interval(-0.5, 1.0)},      // lower end
      {1, interval(0.0, 0.0)},       // the sign of the lower zero
      {2, interval(-inf, 2.5)},      // upper end
      {4, interval(-3.0, 4.0)},      // both ends
      {5, interval(-0.0, 0.0)},      // the sign of a zero, lower end
      {7, interval(1.25, 1.75)},     // both ends
  };
  auto range = [&](std::size_t j) {
    auto const at = expected.find(static_cast<unsigned>(j));
    return at == expected.end() ? shared[j] : at->second;
  };
  std::optional<zeph::range_changes> const changes = zeph::range_changes::of(shared, range, shared.size());
  ASSERT_TRUE(changes);
  expect_reads(*changes, shared, expected, "kept");
  zeph::range_changes copy(*changes);
  expect_reads(copy, shared, expected, "copied");
  zeph::range_changes const moved(std::move(copy));
  expect_reads(moved, shared, expected, "moved");
  EXPECT_EQ(copy.size(), 0u);
  zeph::range_changes assigned;
  assigned = moved;
  expect_reads(assigned, shared, expected, "assigned");
  // More changes than allowed: none kept; no change: an empty set.
  EXPECT_FALSE(zeph::range_changes::of(shared, range, expected.size() - 1));
  auto const none = zeph::range_changes::of(shared, [&](std::size_t j) { return shared[j]; }, 0);
  ASSERT_TRUE(none);
  expect_reads(*none, shared, {}, "none");
}

TEST(RangeChanges, RandomChangesAgainstAMap) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  // A model of 40,000 variables changes a few of them a round, so that some
  // rounds keep their numbers in 16 bits (none past 32,767: variable 32,767
  // is the last that fits) and some need 32.
  for (unsigned n : {1u, 2u, 17u, 300u, 40000u}) {
    bool const sparse = n > 1000;
    std::vector<interval> shared;
    for (unsigned j = 0; j < n; ++j) {
      double const a = u(rng), b = u(rng);
      shared.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (int round = 0; round < 20; ++round) {
      std::map<unsigned, interval> expected;
      unsigned const last_narrow = 32767;
      for (unsigned j = 0; j < n; ++j) {
        bool const forced = sparse && ((round % 3 == 0 && j == last_narrow) || (round % 3 == 1 && j == last_narrow + 1));
        if (sparse && !forced && (rng() % n >= 8 || (round % 3 == 0 && j > last_narrow))) continue;
        interval const s = shared[j];
        double const mid = 0.5 * (s.inf() + s.sup());
        switch (rng() % 4) {
          case 0: expected[j] = interval(mid, s.sup()); break;
          case 1: expected[j] = interval(s.inf(), mid); break;
          case 2: expected[j] = interval(mid - 0.125 * (mid - s.inf()), mid); break;
          default:
            if (forced) expected[j] = interval(s.inf(), mid);
            break;
        }
        // A range that came out the same is no change.
        if (auto const at = expected.find(j); at != expected.end() && identical(at->second, s)) expected.erase(at);
      }
      auto const range = [&](std::size_t j) {
        auto const at = expected.find(static_cast<unsigned>(j));
        return at == expected.end() ? shared[j] : at->second;
      };
      auto const changes = zeph::range_changes::of(shared, range, n);
      ASSERT_TRUE(changes);
      expect_reads(*changes, shared, expected, "random");
    }
  }
}

}  // namespace
