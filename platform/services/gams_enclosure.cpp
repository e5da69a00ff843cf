#include "platform/services/gams_enclosure.hpp"

#include "platform/core/interval_rounding.hpp"

namespace zeph::gams {

namespace {

// Mid-binade, so that H + 2 * tag + 1 stays where the spacing of the doubles
// is exactly 1.
constexpr double tie_base = 0x1.8p52;

}  // namespace

model::walker unit_interval_node(model& m, unsigned tag) {
  const double h = tie_base + 2.0 * static_cast<double>(tag);
  const model::walker tie = m.nary({m.constant(0.5)}, EXPRINFO_SUM, {1.0}, basic_alltype(h));
  return m.nary({tie}, EXPRINFO_SUM, {1.0}, basic_alltype(-h));
}

affine enclosure_form(const interval& value, model::walker unit) {
  // Rounding the width up keeps hi inside lo + [0, width].
  const double width = directed::sub_up(value.sup(), value.inf());
  return affine{value.inf(), {{width, unit}}};
}

}  // namespace zeph::gams
