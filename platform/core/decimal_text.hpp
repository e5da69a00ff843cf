#pragma once
// Decimal texts of numbers for messages and reports.

#include <string>

namespace zeph {

// The shortest decimal text that reads back as the same double ("inf",
// "-inf", "nan" for the special values).
std::string e2D(double value);
std::string i2a(int value);

}  // namespace zeph
