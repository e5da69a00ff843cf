// The gap rule that may end a search early, and the reading of its options.

#include "platform/services/search_gap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct gap_case {
  double relative, absolute, lower, upper;
  bool met;
};

TEST(SearchGap, EndsOnlyWhenTheCertifiedEnclosureIsNarrowEnough) {
  std::vector<gap_case> const cases{
      // The defaults: 1e-3 of the best value, or 1e-7.
      {1e-3, 1e-7, -4500.02, -4499.38, true},
      {1e-3, 1e-7, -4510.0, -4499.38, false},
      {1e-3, 1e-7, 0.0, 1.0, false},
      {1e-3, 1e-7, -5e-8, 0.0, true},
      {1e-3, 1e-7, -2e-7, 0.0, false},
      // Either gap alone.
      {0.0, 1e-3, 1.0, 1.0005, true},
      {0.0, 1e-3, 1.0, 1.002, false},
      {1e-3, 0.0, 999.5, 1000.0, true},
      {1e-3, 0.0, 998.9, 1000.0, false},
      // Both 0: the search is exhaustive, even over a point enclosure.
      {0.0, 0.0, 0.0, 0.0, false},
      {0.0, 0.0, 1.0, 1.0, false},
      // No certified point, no lower bound, or one that proves nothing.
      {1e-3, 1e-7, 0.0, inf, false},
      {1e-3, 1e-7, -inf, 0.0, false},
      {1e-3, 1e-7, std::nan(""), 0.0, false},
      // Nothing left below the best value.
      {1e-3, 1e-7, 2.0, 1.0, true},
  };
  for (gap_case const& c : cases) {
    zeph_hcs::search_gap const gap{c.relative, c.absolute};
    EXPECT_EQ(gap.met_by(c.lower, c.upper), c.met)
        << "relative " << c.relative << " absolute " << c.absolute << " [" << c.lower << ", " << c.upper << "]";
  }
}

// A box is split on only while its lower bound keeps the enclosure wider
// than the gap against a certified value, and never in an exhaustive search.
TEST(SearchGap, ShortOnlyBelowTheAllowanceOfACertifiedValue) {
  struct short_case {
    double relative, absolute, lower, upper;
    bool short_of;
  };
  std::vector<short_case> const cases{
      {1e-3, 1e-7, -2e-7, 0.0, true},      {1e-3, 1e-7, -5e-8, 0.0, false},
      {1e-3, 1e-7, 998.0, 1000.0, true},   {1e-3, 1e-7, 999.5, 1000.0, false},
      {1e-3, 1e-7, -inf, 0.0, true},       {1e-3, 1e-7, std::nan(""), 0.0, true},
      {1e-3, 1e-7, -1.0, inf, false},      {0.0, 0.0, -1.0, 0.0, false},
      {1e-3, 1e-7, 2.0, 1.0, false},
  };
  for (short_case const& c : cases) {
    zeph_hcs::search_gap const gap{c.relative, c.absolute};
    EXPECT_EQ(gap.short_of(c.lower, c.upper), c.short_of)
        << "relative " << c.relative << " absolute " << c.absolute << " [" << c.lower << ", " << c.upper << "]";
  }
}

// The width is rounded up: a gap that the doubles meet only by rounding to
// nearest is not met.
TEST(SearchGap, RoundsTheWidthAgainstEndingEarly) {
  zeph_hcs::search_gap const one{0.0, 1.0};
  EXPECT_TRUE(one.met_by(0.0, 1.0));
  EXPECT_FALSE(one.met_by(-std::ldexp(1.0, -60), 1.0));
}

}  // namespace
