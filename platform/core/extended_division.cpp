#include "platform/core/extended_division.hpp"

#include <limits>

namespace zeph {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Outward-rounded ends of the quotient of two numbers.
double quotient_down(double a, double b) { return (interval(a) / interval(b)).inf(); }
double quotient_up(double a, double b) { return (interval(a) / interval(b)).sup(); }

}  // namespace

std::vector<interval> extended_division(const interval& numerator, const interval& denominator) {
  if (numerator.is_empty() || denominator.is_empty()) return {};
  const double n1 = numerator.inf(), n2 = numerator.sup();
  const double d1 = denominator.inf(), d2 = denominator.sup();
  if (d1 > 0.0 || d2 < 0.0) return {numerator / denominator};
  if (n1 <= 0.0 && n2 >= 0.0) return {interval(-inf, inf)};
  if (d1 == 0.0 && d2 == 0.0) return {};

  // The numerator has one sign, so the quotient avoids a neighbourhood of 0
  // and runs off to infinity on the side(s) the denominator allows.
  std::vector<interval> parts;
  if (n1 > 0.0) {
    if (d1 < 0.0) parts.emplace_back(-inf, quotient_up(n1, d1));
    if (d2 > 0.0) parts.emplace_back(quotient_down(n1, d2), inf);
  } else {
    if (d2 > 0.0) parts.emplace_back(-inf, quotient_up(n2, d2));
    if (d1 < 0.0) parts.emplace_back(quotient_down(n2, d1), inf);
  }
  return parts;
}

}  // namespace zeph
