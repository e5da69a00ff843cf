/*
 * Finds the power of ten that clears the fractions of a row's literals. One walk over both sides
 * checks the row's shape and gathers its literals; the largest count of fractional digits then
 * gives the exponent, which is accepted only if every scaled literal stays short enough to be
 * exact.
 */
#include "platform/services/gams_row_scale.hpp"

#include <algorithm>
#include <vector>

#include "platform/services/gams_decimal.hpp"

namespace zeph::gams {

namespace {

// Digits below 10^15 are an exact double: so is such an integer.
constexpr long exact_digits = 15;

struct row_literals {
  const std::map<std::string, model::walker>& variables;
  const expr* term;
  std::vector<decimal_parts> literals;

  // Whether e is linear in the variables with literals only as factors.
  bool linear(const expr& e) {
    // Compared by address and before the switch, so the term is accepted whatever its kind and
    // need not be among the variables.
    if (&e == term) return true;
    switch (e.kind) {
      case expr::op::number:
        // A number without text has no digits to scale, so it is accepted only when it is 0, which
        // scaling leaves unchanged.
        literals.push_back(e.name.empty() ? decimal_parts{} : decimal_parts_of(e.name));
        return e.name.empty() ? e.value == 0.0 : true;
      case expr::op::name: return variables.count(e.name) != 0;
      case expr::op::negate: return linear(*e.args[0]);
      case expr::op::sum:
        return std::all_of(e.args.begin(), e.args.end(), [this](const expr_ptr& a) { return linear(*a); });
      case expr::op::product: {
        // One literal times one linear factor: scaling the literal scales
        // the product.
        if (e.args.size() != 2 || e.inverted[0] || e.inverted[1]) return false;
        const bool first = e.args[0]->kind == expr::op::number;
        // Exactly one factor must be a literal: 3 * 4 and x * y are both refused.
        if (first == (e.args[1]->kind == expr::op::number)) return false;
        return linear(*e.args[0]) && linear(*e.args[1]);
      }
      default: return false;
    }
  }
};

}  // namespace

std::optional<int> integer_scale(const expr& lhs, const expr& rhs,
                                 const std::map<std::string, model::walker>& variables, const expr* term) {
  row_literals row{variables, term, {}};
  if (!row.linear(lhs) || !row.linear(rhs)) return std::nullopt;
  long power = 0;
  for (const decimal_parts& d : row.literals)
    if (!d.digits.empty()) power = std::max(power, -d.exponent);
  if (power == 0) return 0;
  if (power > largest_exact_power_of_ten) return std::nullopt;
  // Digits plus exponent plus power is the length of the scaled integer: 0.25 and 3 give power 2
  // and become 25 and 300, of 2 and 3 digits.
  for (const decimal_parts& d : row.literals)
    if (!d.digits.empty() && static_cast<long>(d.digits.size()) + d.exponent + power > exact_digits) return std::nullopt;
  return static_cast<int>(power);
}

}  // namespace zeph::gams
