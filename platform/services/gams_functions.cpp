#include "platform/services/gams_functions.hpp"

#include <cmath>
#include <limits>

#include "platform/services/gams_decimal.hpp"
#include "platform/services/gams_error.hpp"
#include "platform/services/gams_expression_builder.hpp"

namespace zeph::gams {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// pi and ln 10 cut to decimals that lie within 1e-35 of them. The enclosure
// of such a decimal holds the constant as well: its bounds are doubles, and
// no double lies between the constant and the decimal (the nearest doubles
// are more than 1e-17 away from either constant).
constexpr const char* pi_digits = "3.14159265358979323846264338327950288";
constexpr const char* ln10_digits = "2.30258509299404568401799145468436420760";

void need_args(const expr& call, std::size_t n, const expression_builder& b) {
  if (call.args.size() != n)
    fail(b.file(), call.line,
         "function '" + call.name + "' takes " + std::to_string(n) +
             (n == 1 ? " argument" : " arguments") + ", not " + std::to_string(call.args.size()));
}

// Whether the value of a form is certainly >= 0 (judged from variable
// bounds and from kinds whose values cannot be negative).
bool known_nonnegative(const affine& a) {
  if (a.constant < 0.0) return false;
  for (const auto& [c, w] : a.terms) {
    const expression_node& n = *w;
    const bool nonneg_kind = n.function_type == EXPRINFO_SQUARE || n.function_type == EXPRINFO_SQRT ||
                             n.function_type == EXPRINFO_ABS || n.function_type == EXPRINFO_EXP;
    const bool nonneg = nonneg_kind || n.bounds.inf() >= 0.0;
    const bool nonpos = n.bounds.sup() <= 0.0;
    if (!(c > 0.0 ? nonneg : nonpos)) return false;
  }
  return true;
}

// base ** n for an integer n, valid for every base.
affine integer_power(const affine& base, int n, expression_builder& b) {
  affine_algebra& alg = b.algebra();
  if (n == 0) return alg.constant(1.0);
  if (n == 1) return base;
  if (n == 2) return alg.offset_unary(EXPRINFO_SQUARE, base);
  return alg.apply(EXPRINFO_IPOW, {base}, basic_alltype(n));
}

std::optional<int> as_int(const affine& a) {
  if (!a.is_constant() || a.constant != std::trunc(a.constant) || std::fabs(a.constant) > 1e6)
    return std::nullopt;
  return static_cast<int>(a.constant);
}

affine general_power(const affine& base, const affine& exponent, expression_builder& b) {
  affine_algebra& alg = b.algebra();
  const auto op = alg.split_offset(base);
  const auto [c1, y] = alg.scaled_node(exponent);
  return alg.node(alg.target().shared_nary({op.x, y}, EXPRINFO_POW, {op.c, c1}, basic_alltype(op.offset)));
}

// Extrema: constant operands fold into the node's start value, which for
// no constant operand is the neutral +-infinity.
affine extremum(const expr& call, expression_builder& b, bool is_max) {
  if (call.args.empty()) fail(b.file(), call.line, "function '" + call.name + "' needs arguments");
  double start = is_max ? -inf : inf;
  std::vector<affine> operands;
  for (const auto& arg : call.args) {
    affine a = b.build(*arg);
    if (a.is_constant())
      start = is_max ? std::max(start, a.constant) : std::min(start, a.constant);
    else
      operands.push_back(std::move(a));
  }
  if (operands.empty()) return b.algebra().constant(start);
  return b.algebra().apply(is_max ? EXPRINFO_MAX : EXPRINFO_MIN, operands, basic_alltype(start));
}

// ifThen(condition, then, else). The conditional kind chooses its second
// operand when the first lies in a closed interval, so strict and negated
// relations are written as the opposite closed test with swapped branches.
affine if_then(const expr& call, expression_builder& b) {
  need_args(call, 3, b);
  affine_algebra& alg = b.algebra();
  const expr& cond = *call.args[0];
  affine tested;
  interval range(0.0, 0.0);
  bool swap = false;
  if (cond.kind == expr::op::call && cond.name.rfind("rel_", 0) == 0) {
    need_args(cond, 2, b);
    const std::string rel = cond.name.substr(4);
    tested = alg.add(b.build(*cond.args[0]), alg.negate(b.build(*cond.args[1])));
    if (rel == "le" || rel == "gt") range = interval(-inf, 0.0);
    else if (rel == "ge" || rel == "lt") range = interval(0.0, inf);
    else if (rel != "eq" && rel != "ne") fail(b.file(), cond.line, "unknown relation '" + cond.name + "'");
    swap = rel == "gt" || rel == "lt" || rel == "ne";
  } else {
    tested = b.build(cond);  // true when nonzero
    swap = true;
  }
  const expr& first = *call.args[swap ? 2 : 1];
  const expr& second = *call.args[swap ? 1 : 2];
  if (tested.is_constant()) return b.build(range.contains(tested.constant) ? first : second);
  return alg.apply(EXPRINFO_IF, {tested, b.build(first), b.build(second)}, basic_alltype(range));
}

affine quotient_node(affine_algebra& alg, const affine& above, const affine& below) {
  return alg.apply(EXPRINFO_DIV, {above, below}, basic_alltype(1.0));
}

}  // namespace

affine build_power(const expr& power, expression_builder& b) {
  const affine base = b.build(*power.args[0]);
  const affine exponent = b.build(*power.args[1]);
  if (auto n = as_int(exponent); n && known_nonnegative(base)) return integer_power(base, *n, b);
  return general_power(base, exponent, b);
}

affine build_call(const expr& call, expression_builder& b) {
  affine_algebra& alg = b.algebra();
  const std::string& f = call.name;
  struct offset_kind {
    const char* name;
    int kind;
  };
  static constexpr offset_kind offset_kinds[] = {
      {"sqr", EXPRINFO_SQUARE}, {"sqrt", EXPRINFO_SQRT}, {"exp", EXPRINFO_EXP}, {"log", EXPRINFO_LOG},
      {"sin", EXPRINFO_SIN},    {"cos", EXPRINFO_COS},   {"abs", EXPRINFO_ABS},
  };
  for (const auto& [name, kind] : offset_kinds) {
    if (f != name) continue;
    need_args(call, 1, b);
    return alg.offset_unary(kind, b.build(*call.args[0]));
  }
  if (f == "log10") {
    need_args(call, 1, b);
    return quotient_node(alg, alg.offset_unary(EXPRINFO_LOG, b.build(*call.args[0])), decimal_value(ln10_digits, alg));
  }
  if (f == "tan") {
    need_args(call, 1, b);
    const affine x = b.build(*call.args[0]);
    return quotient_node(alg, alg.offset_unary(EXPRINFO_SIN, x), alg.offset_unary(EXPRINFO_COS, x));
  }
  if (f == "arctan") {
    need_args(call, 1, b);  // atan(y) = atan2(y, 1)
    return alg.apply(EXPRINFO_ATAN2, {b.build(*call.args[0]), alg.node(alg.target().constant(1.0))});
  }
  if (f == "arctan2") {
    need_args(call, 2, b);
    return alg.apply(EXPRINFO_ATAN2, {b.build(*call.args[0]), b.build(*call.args[1])});
  }
  if (f == "pi") {
    need_args(call, 0, b);
    return decimal_value(pi_digits, alg);
  }
  if (f == "min" || f == "max") return extremum(call, b, f == "max");
  if (f == "power") {
    need_args(call, 2, b);
    const affine base = b.build(*call.args[0]);
    const auto n = as_int(b.build(*call.args[1]));
    if (!n) fail(b.file(), call.line, "the exponent of 'power' must be an integer constant");
    return integer_power(base, *n, b);
  }
  if (f == "ifthen") return if_then(call, b);
  if (f.rfind("rel_", 0) == 0)
    fail(b.file(), call.line, "'" + f + "' is only supported as the condition of ifThen");
  fail(b.file(), call.line, "function '" + f + "' is not supported");
}

}  // namespace zeph::gams
