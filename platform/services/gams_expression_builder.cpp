#include "platform/services/gams_expression_builder.hpp"

#include <cfloat>
#include <cmath>

#include "platform/core/interval_rounding.hpp"
#include "platform/services/gams_decimal.hpp"
#include "platform/services/gams_enclosure.hpp"
#include "platform/services/gams_error.hpp"
#include "platform/services/gams_functions.hpp"

namespace zeph::gams {

affine expression_builder::build(const expr& e) { return build_without(e, nullptr); }

affine expression_builder::build_without(const expr& e, const expr* skip) {
  if (&e == skip) return algebra_.constant(0.0);
  if (poll_ != nullptr) poll_->tick();
  switch (e.kind) {
    case expr::op::number: return literal(e);
    case expr::op::enclosure:
      return algebra_.scale(enclosure(interval(e.value, e.upper), e.name), power_of_ten(shift_));
    case expr::op::name: return name(e);
    case expr::op::negate: return algebra_.negate(build(*e.args[0]));
    case expr::op::sum: {
      std::vector<affine> parts;
      for (std::size_t i = 0; i < e.args.size(); ++i) {
        if (e.args[i].get() == skip) continue;
        affine t = build(*e.args[i]);
        parts.push_back(e.inverted[i] ? algebra_.negate(t) : std::move(t));
      }
      return algebra_.sum(std::move(parts));
    }
    case expr::op::product: return product(e);
    case expr::op::power: return build_power(e, *this);
    case expr::op::call: return build_call(e, *this);
  }
  fail(file_, e.line, "unknown expression");
}

affine expression_builder::name(const expr& e) {
  if (auto v = variables_.find(e.name); v != variables_.end())
    return algebra_.scale(algebra_.variable(v->second), power_of_ten(shift_));
  auto s = scalars_.find(e.name);
  if (s == scalars_.end()) fail(file_, e.line, "'" + e.name + "' is a variable: a constant is expected here");
  affine value = build(*s->second);
  if (value.is_constant() && !std::isfinite(value.constant))
    fail(file_, e.line, "the value of '" + e.name + "' is not finite");
  return value;
}

affine expression_builder::literal(const expr& e) {
  if (e.name.empty()) return algebra_.scale(algebra_.constant(e.value), power_of_ten(shift_));
  // Below the normal range the digits would take a chain of divisions, each
  // widened for underflow: such a literal is enclosed by the doubles beside
  // its nearest one (the spacing there is even, so they hold it), kept on its
  // own side of zero.
  if (shift_ == 0 && std::fabs(e.value) < DBL_MIN) {
    const decimal_parts d = decimal_parts_of(e.name);
    if (!d.digits.empty()) {
      const double lo = directed::next_down(e.value), hi = directed::next_up(e.value);
      const interval value = d.negative ? interval(lo, std::fmin(hi, 0.0)) : interval(std::fmax(lo, 0.0), hi);
      return enclosure(value, (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent));
    }
  }
  // A literal denotes its decimal value, which the double may only round.
  return decimal_value(e.name, algebra_, shift_);
}

affine expression_builder::enclosure(const interval& value, const std::string& key) {
  auto [unit, added] = units_.try_emplace(key);
  if (added) unit->second = unit_interval_node(algebra_.target(), static_cast<unsigned>(units_.size() - 1));
  return enclosure_form(value, unit->second);
}

// Constant factors are gathered into one coefficient as long as that stays
// exact; the other factors form a product, the divisors a quotient. A
// coefficient 0 keeps the factors that have a restricted domain.
affine expression_builder::product(const expr& e) {
  double k = 1.0;
  std::vector<affine> numerators, denominators;
  // Under a scale only the literal factor is scaled (see integer_scale).
  const int shift = shift_;
  for (std::size_t i = 0; i < e.args.size(); ++i) {
    const bool divide = e.inverted[i];
    shift_ = e.args[i]->kind == expr::op::number ? shift : 0;
    affine f = build(*e.args[i]);
    shift_ = shift;
    if (divide && f.is_constant() && f.constant == 0.0) fail(file_, e.args[i]->line, "division by zero");
    double factor = 1.0;
    if (f.is_constant()) {
      factor = f.constant;
      f = algebra_.constant(1.0);
    } else if (f.is_scaled_node()) {
      factor = f.terms[0].first;
      f.terms[0].first = 1.0;
    }
    auto folded = divide ? exact_quotient(k, factor) : exact_product(k, factor);
    if (folded) {
      k = *folded;
    } else if (factor != 1.0) {
      (divide ? denominators : numerators).push_back(algebra_.constant(factor));
    }
    if (!f.is_constant()) (divide ? denominators : numerators).push_back(std::move(f));
  }
  if (numerators.empty() && denominators.empty()) return algebra_.constant(k);
  affine core;
  if (denominators.empty()) {
    core = numerators.size() == 1 ? numerators[0] : algebra_.apply(EXPRINFO_PROD, numerators);
  } else {
    affine below = denominators.size() == 1 ? denominators[0] : algebra_.apply(EXPRINFO_PROD, denominators);
    if (numerators.empty()) {
      core = algebra_.apply(EXPRINFO_RECIPROCAL, {below}, basic_alltype(1.0));
    } else {
      affine above = numerators.size() == 1 ? numerators[0] : algebra_.apply(EXPRINFO_PROD, numerators);
      core = algebra_.apply(EXPRINFO_DIV, {above, below}, basic_alltype(1.0));
    }
  }
  return algebra_.scale(core, k);
}

}  // namespace zeph::gams
