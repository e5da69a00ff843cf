// zephos with the chooser picking the local optimizer set-up, on problems
// of the shared set it finishes quickly: the certified enclosure holds the
// best known value, whichever set-up is chosen or fixed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support/globallib_models.hpp"
#include "tests/support/run_process.hpp"

namespace {

std::string const zephos = ZEPH_BINARY_DIR "/zephos/zephos";
std::string const globallib = zeph::testing::globallib_dir().string() + "/";

struct known {
  char const* name;
  double value;  // best known minimum (best-known.txt)
};

void expect_enclosure_holds(known const& k) {
  zeph_test::process_result const r = zeph_test::run_process(zephos, {"-t", "20", globallib + k.name + ".gms"});
  ASSERT_EQ(r.status, 0) << k.name << r.err;
  std::smatch m;
  std::regex const enclosure("Global minimum: certified enclosure \\[([^,]+), ([^\\]]+)\\]");
  ASSERT_TRUE(std::regex_search(r.out, m, enclosure)) << k.name << "\n" << r.out;
  double const low = std::stod(m[1]), high = std::stod(m[2]);
  EXPECT_LE(low, k.value) << k.name;
  // The best known values are printed to 10 digits.
  EXPECT_GE(high, k.value - 1e-9 * (1 + std::abs(k.value))) << k.name;
}

known const quick[] = {{"ex14_1_5", 0},   {"ex14_2_1", 0},     {"ex2_1_2", -213}, {"ex9_1_2", -16},
                       {"ex9_2_8", 1.5}, {"nemhaus", 31},     {"rbrock", 0},     {"ex14_1_8", 0}};

TEST(zephos_choice, enclosures_hold_the_best_known_values) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  unsetenv("ZEPHOS_LOPT_SETUP");
  for (known const& k : quick) expect_enclosure_holds(k);
}

TEST(zephos_choice, limited_memory_set_up_keeps_them_too) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  setenv("ZEPHOS_LOPT_SETUP", "2", 1);
  for (known const& k : quick) expect_enclosure_holds(k);
  unsetenv("ZEPHOS_LOPT_SETUP");
}

}  // namespace
