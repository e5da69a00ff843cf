/*
 * Takes a decimal literal apart into sign, significant digits and a power of ten, then rebuilds
 * its value from pieces that are exact doubles. decimal_value calls decimal_parts_of first, joins
 * the digits group by group and applies the exponent in steps, which leaves rounding to the
 * algebra.
 */
#include "platform/services/gams_decimal.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace zeph::gams {

namespace {

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Digit groups of this length are integers below 2^53, hence exact.
constexpr std::size_t group = 15;

// An exact quotient stays a constant; otherwise the division is kept as a node over its operands.
affine divided(const affine& a, double p, affine_algebra& alg) {
  if (a.is_constant())
    if (auto q = exact_quotient(a.constant, p)) return alg.constant(*q);
  return alg.apply(EXPRINFO_DIV, {a, alg.constant(p)}, basic_alltype(1.0));
}

}  // namespace

double power_of_ten(int k) {
  // k is not checked; decimal_value splits larger exponents. The table ends at 10^22 because 5^22
  // is below 2^53 and 5^23 is not.
  static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return table[k];
}

decimal_parts decimal_parts_of(std::string_view text) {
  decimal_parts d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
  for (; i < text.size() && is_digit(text[i]); ++i) d.digits += text[i];
  // 12.50e3 gathers the digits 1250 with exponent -2 + 3 = 1; dropping the trailing zero below
  // turns that into 125 and 2.
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && is_digit(text[i]); ++i, --d.exponent) d.digits += text[i];
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The reader refuses literals above the double range and encloses those
    // below it without their digits; the clamp only keeps the sums with the
    // exponent from overflowing.
    d.exponent += std::clamp(std::strtol(std::string(text.substr(i + 1)).c_str(), nullptr, 10), -100000L, 100000L);
  }
  d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
  if (d.digits.empty()) {
    d.exponent = 0;
    return d;
  }
  const std::size_t last = d.digits.find_last_not_of('0');
  d.exponent += static_cast<long>(d.digits.size() - last - 1);
  d.digits.erase(last + 1);
  return d;
}

affine decimal_value(std::string_view text, affine_algebra& alg, int shift) {
  const decimal_parts d = decimal_parts_of(text);
  if (d.digits.empty()) return alg.constant(0.0);
  const std::string& digits = d.digits;
  long exponent = d.exponent + shift;

  // Horner over groups of digits: every step that is exact stays a double.
  std::size_t head = digits.size() % group == 0 ? group : digits.size() % group;
  // The first group takes the remainder, 2 digits of 17, so that each later one has exactly 15 and
  // the same factor 10^15 fits.
  affine value = alg.constant(std::stod(digits.substr(0, head)));
  for (std::size_t at = head; at < digits.size(); at += group)
    value = alg.add(alg.scale(value, power_of_ten(group)), alg.constant(std::stod(digits.substr(at, group))));
  for (; exponent > 0; exponent -= std::min<long>(exponent, largest_exact_power_of_ten))
    value = alg.scale(value, power_of_ten(static_cast<int>(std::min<long>(exponent, largest_exact_power_of_ten))));
  // Negative powers of ten are not exact doubles, hence the division: exponent -30 divides by
  // 10^22, then by 10^8.
  for (; exponent < 0; exponent += std::min<long>(-exponent, largest_exact_power_of_ten))
    value = divided(value, power_of_ten(static_cast<int>(std::min<long>(-exponent, largest_exact_power_of_ten))), alg);
  return d.negative ? alg.negate(value) : value;
}

}  // namespace zeph::gams
