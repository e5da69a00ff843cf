#include "platform/services/problem_values.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/services/c_numbers.hpp"
#include "platform/services/gams_affine.hpp"

namespace zeph_rm {

namespace {

// Every double is a whole number of 2^-1074, so this many fraction digits
// write any of them exactly.
constexpr int fraction_digits = 1074;

// |v| in fixed notation with every fraction digit.
std::string fixed_magnitude(double v) {
  int const size = std::snprintf(nullptr, 0, "%.*f", fraction_digits, std::fabs(v));
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", fraction_digits, std::fabs(v));
  text.pop_back();
  return text;
}

// Digit strings of equal length with the point at the same place.
void align(std::string& a, std::string& b) {
  if (a.size() < b.size()) a.insert(0, b.size() - a.size(), '0');
  if (b.size() < a.size()) b.insert(0, a.size() - b.size(), '0');
}

// a + b or a - b (a >= b) digit by digit, the point kept in place.
std::string digit_sum(std::string const& a, std::string const& b, bool subtract) {
  std::string r(a.size() + 1, '0');
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] == '.') {
      r[i + 1] = '.';
      continue;
    }
    int d = (a[i] - '0') + (subtract ? -(b[i] - '0') : (b[i] - '0')) + carry;
    carry = d < 0 ? -1 : d > 9 ? 1 : 0;
    r[i + 1] = static_cast<char>('0' + d - 10 * carry);
  }
  r[0] = static_cast<char>('0' + carry);
  return r;
}

// Without trailing fraction zeros (nor the point, when whole) and without
// leading zeros but the one before the point.
std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  std::size_t const whole = std::min(s.find('.'), s.size());
  std::size_t const first = s.find_first_not_of('0');
  s.erase(0, std::min(first, whole - 1));
  return s;
}

}  // namespace

std::string exact_sum_decimal(double a, double b) {
  std::string x = fixed_magnitude(a), y = fixed_magnitude(b);
  align(x, y);
  bool const a_negative = std::signbit(a) && a != 0.0, b_negative = std::signbit(b) && b != 0.0;
  std::string digits;
  bool negative = a_negative;
  if (a_negative == b_negative) {
    digits = digit_sum(x, y, false);
  } else if (x >= y) {
    digits = digit_sum(x, y, true);
  } else {
    digits = digit_sum(y, x, true);
    negative = b_negative;
  }
  std::string const text = trimmed(digits);
  return negative && text != "0" ? "-" + text : text;
}

std::string problem_value(zeph::model const& m, unsigned index, double v) {
  double const a = m.anchor(index);
  if (a == 0.0 || !std::isfinite(v)) return exact_decimal(v);
  if (auto const s = zeph::gams::exact_sum(a, v)) return exact_decimal(*s);
  return exact_sum_decimal(a, v);
}

zeph::interval problem_range(zeph::model const& m, unsigned index, zeph::interval const& r) {
  double const a = m.anchor(index);
  if (a == 0.0 || r.is_empty()) return r;
  return zeph::interval(a) + r;
}

}  // namespace zeph_rm
