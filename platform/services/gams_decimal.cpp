#include "platform/services/gams_decimal.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace zeph::gams {

namespace {

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Powers of ten that are doubles: 10^k is exact up to k = 22.
constexpr int largest_exact_power = 22;
double power_of_ten(int k) {
  static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return table[k];
}

// Digit groups of this length are integers below 2^53, hence exact.
constexpr std::size_t group = 15;

affine divided(const affine& a, double p, affine_algebra& alg) {
  if (a.is_constant())
    if (auto q = exact_quotient(a.constant, p)) return alg.constant(*q);
  return alg.apply(EXPRINFO_DIV, {a, alg.constant(p)}, basic_alltype(1.0));
}

}  // namespace

affine decimal_value(std::string_view text, affine_algebra& alg) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
  long exponent = 0;  // value = digits * 10^exponent
  for (; i < text.size() && is_digit(text[i]); ++i) digits += text[i];
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && is_digit(text[i]); ++i, --exponent) digits += text[i];
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The reader refuses literals outside the double range, so the exponent
    // is modest; the clamp only keeps the sum below from overflowing.
    exponent += std::clamp(std::strtol(std::string(text.substr(i + 1)).c_str(), nullptr, 10), -100000L, 100000L);
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return alg.constant(0.0);
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<long>(digits.size() - last - 1);
  digits.erase(last + 1);

  // Horner over groups of digits: every step that is exact stays a double.
  std::size_t head = digits.size() % group == 0 ? group : digits.size() % group;
  affine value = alg.constant(std::stod(digits.substr(0, head)));
  for (std::size_t at = head; at < digits.size(); at += group)
    value = alg.add(alg.scale(value, power_of_ten(group)), alg.constant(std::stod(digits.substr(at, group))));
  for (; exponent > 0; exponent -= std::min<long>(exponent, largest_exact_power))
    value = alg.scale(value, power_of_ten(static_cast<int>(std::min<long>(exponent, largest_exact_power))));
  for (; exponent < 0; exponent += std::min<long>(-exponent, largest_exact_power))
    value = divided(value, power_of_ten(static_cast<int>(std::min<long>(-exponent, largest_exact_power))), alg);
  return negative ? alg.negate(value) : value;
}

}  // namespace zeph::gams
