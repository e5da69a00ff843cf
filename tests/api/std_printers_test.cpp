/*
 * Checks the exact text printed for vectors and for a map of vectors, empty ones included.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/std_printers.hpp"
#include "tests/support/printed.hpp"

using zeph::testing::printed;

TEST(StdPrinters, VectorsAreCommaSeparatedWithoutBrackets) {
  EXPECT_EQ(printed(std::vector<bool>{true, false, true}), "1,0,1");
  EXPECT_EQ(printed(std::vector<bool>{}), "");
  EXPECT_EQ(printed(std::vector<unsigned>{7}), "7");
  // 4000000000 exceeds a 32-bit signed int, so printing through int would show.
  EXPECT_EQ(printed(std::vector<unsigned>{1, 4000000000u}), "1,4000000000");
  EXPECT_EQ(printed(std::vector<unsigned>{}), "");
  EXPECT_EQ(printed(std::vector<double>{0.5, -2}), "0.5,-2");
}

TEST(StdPrinters, MapOfVectorsPrintsEachKeyWithItsValues) {
  // Key 3 is listed first, but std::map iterates in ascending key order.
  EXPECT_EQ(printed(std::map<int, std::vector<double>>{{3, {1, 1}}, {1, {0.5, 2}}}),
            "{(1,0.5,2),(3,1,1)}");
  // The comma after the key stays even without values.
  EXPECT_EQ(printed(std::map<int, std::vector<double>>{{4, {}}}), "{(4,)}");
  EXPECT_EQ(printed(std::map<int, std::vector<double>>{}), "{}");
}
