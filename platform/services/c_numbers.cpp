/*
 * Formats doubles and variable names for the C writers, with 17 digits where a value must read
 * back unchanged and directed rounding where a shortened bound is printed.
 */
#include "platform/services/c_numbers.hpp"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace zeph_rm {

void write_c_number(std::ostream& out, double v) {
  if (std::isnan(v)) {
    out << "NAN";
  } else if (std::isinf(v)) {
    out << (v < 0 ? "(-HUGE_VAL)" : "HUGE_VAL");
  } else {
    std::ostringstream text;
    text.precision(17);
    text << v;
    // 3 prints as "3" and becomes "3.0", while 1e+20 already has its "e".
    std::string s = text.str();
    // Keep it a double constant in C, never an int.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    out << (v < 0 ? "(" + s + ")" : s);
  }
}

std::string variable_label(zeph::model const& m, unsigned index) {
  auto const& names = m.variable_names();
  if (index < names.size() && !names[index].empty()) return names[index];
  return "x" + std::to_string(index);
}

std::string rounded_decimal(double v, int rounding) {
  char text[64];
  int const saved = std::fegetround();
  // The mode governs the thread's later arithmetic too, hence the restore. Printing 0.1, whose
  // double lies slightly above it, upward gives 0.1000000001.
  std::fesetround(rounding);
  std::snprintf(text, sizeof text, "%.10g", v);
  std::fesetround(saved);
  return text;
}

std::string exact_decimal(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

}  // namespace zeph_rm
