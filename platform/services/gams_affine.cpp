/*
 * Does exact arithmetic on affine forms and turns them into graph nodes when an operator needs a
 * single operand. Sums and multiples are folded into coefficients only where the double result is
 * exact; otherwise the unrounded pieces stay as separate terms or nodes. Terms with coefficient 0
 * survive if their node may be undefined somewhere, and the conversions to nodes take care to keep
 * such terms inside a sum node. Operators are then built over the converted operands and come back
 * as forms with one term.
 */
#include "platform/services/gams_affine.hpp"

#include <cmath>
#include <unordered_map>

namespace zeph::gams {

std::optional<double> exact_sum(double a, double b) {
  const double s = a + b;
  if (!std::isfinite(s)) return std::nullopt;
  const double bb = s - a;
  // This recovers the rounding error of the addition: for 2^53 + 1, s is 2^53 and bb is 0, leaving
  // an error of 1, so there is no result. It depends on the operations being evaluated as written;
  // algebraic simplification would reduce the test to zero.
  if ((a - (s - bb)) + (b - bb) != 0.0) return std::nullopt;
  return s;
}

std::optional<double> exact_product(double a, double b) {
  const double p = a * b;
  // The fused operation rounds once, so it exposes the bits p lost: 0.5 * 3 passes, 0.1 * 3 does
  // not.
  if (!std::isfinite(p) || std::fma(a, b, -p) != 0.0) return std::nullopt;
  if (p == 0.0 && a != 0.0 && b != 0.0) return std::nullopt;  // underflow
  return p;
}

std::optional<double> exact_quotient(double a, double b) {
  if (b == 0.0) return std::nullopt;
  const double q = a / b;
  // Multiplying back must give a exactly: 1/4 passes, 1/3 does not.
  if (!std::isfinite(q) || std::fma(q, b, -a) != 0.0) return std::nullopt;
  return q;
}

affine affine_algebra::sum(std::vector<affine> parts) {
  affine r;
  std::unordered_map<const expression_node*, std::size_t> position;  // node -> index in r.terms
  std::size_t terms = 0;
  for (const affine& part : parts) terms += part.terms.size();
  position.reserve(terms);
  r.terms.reserve(terms);
  for (affine& part : parts) {
    if (auto c = exact_sum(r.constant, part.constant)) {
      r.constant = *c;
    } else {
      // The running constant stays as it was, and the part that would have been rounded becomes a
      // term of its own.
      r.terms.emplace_back(1.0, model_.constant(part.constant));
    }
    for (auto& [k, w] : part.terms) {
      tick();
      // A constant that was no double beside the others (2^53 + 1 is 9e15
      // and a node 7199254740993) joins them once their sum is exact again.
      if (w->function_type == EXPRINFO_CONSTANT) {
        if (auto p = exact_product(k, w->params.nd()))
          if (auto c = exact_sum(r.constant, *p)) {
            r.constant = *c;
            continue;
          }
      }
      auto [it, added] = position.emplace(w.get(), r.terms.size());
      if (!added) {
        if (auto s = exact_sum(r.terms[it->second].first, k)) {
          r.terms[it->second].first = *s;
          continue;
        }
      }
      // Reached for a new node, but also when merging coefficients would round: 2^53 * x plus 1 *
      // x stays as two terms over x. The map keeps pointing at the first of them.
      r.terms.emplace_back(k, w);
    }
  }
  // Erasing waits until all parts are merged, because the map holds indices into the terms. Here x
  // - x vanishes, while log(x) - log(x) leaves 0 * log(x).
  std::erase_if(r.terms, [this](const auto& t) { return t.first == 0.0 && !has_restricted_domain(*t.second); });
  return r;
}

// Kinds defined wherever their operands are; every other kind (roots,
// logarithms, quotients, real powers, conditionals, ...) counts as
// restricted.
bool affine_algebra::has_restricted_domain(const expression_node& n) {
  // Leaves hang on the graph's exit node, which is no operand.
  if (n.function_type == EXPRINFO_VARIABLE || n.function_type == EXPRINFO_CONSTANT) return false;
  // Remembering answers by node keeps shared subexpressions from being walked again for each
  // parent.
  if (auto it = restricted_.find(&n); it != restricted_.end()) return it->second;
  bool restricted = false;
  switch (n.function_type) {
    case EXPRINFO_SUM: case EXPRINFO_PROD:
    case EXPRINFO_MAX: case EXPRINFO_MIN: case EXPRINFO_SQUARE: case EXPRINFO_ABS: case EXPRINFO_EXP:
    case EXPRINFO_SIN: case EXPRINFO_COS:
      break;
    case EXPRINFO_IPOW:
      restricted = n.params.nn() < 0;
      break;
    default:
      restricted = true;
  }
  // A kind defined everywhere still inherits restrictions from below, as in exp(log(x)).
  for (const expression_node* c : n.child_nodes()) {
    if (restricted) break;
    restricted = has_restricted_domain(*c);
  }
  restricted_.emplace(&n, restricted);
  return restricted;
}

affine affine_algebra::scale(const affine& a, double k) {
  if (k == 0.0) {
    // 0 * t still needs t to have a value.
    affine r;
    // For example, 0 * (3 + 2x + 4 log(y)) becomes 0 * log(y), with constant 0.
    for (const auto& [ka, w] : a.terms)
      if (has_restricted_domain(*w)) r.terms.emplace_back(0.0, w);
    return r;
  }
  affine r;
  auto c = exact_product(a.constant, k);
  bool exact = c.has_value();
  if (exact) r.constant = *c;
  for (const auto& [ka, w] : a.terms) {
    tick();
    auto p = exact_product(ka, k);
    if (!p) {
      exact = false;
      break;
    }
    r.terms.emplace_back(*p, w);
  }
  if (exact) return r;
  // One inexact product discards the whole distribution: 3 * (0.1 + x) becomes coefficient 3 on a
  // node for 0.1 + x, so nothing is rounded.
  return affine{0.0, {{k, materialize(a)}}};
}

model::walker affine_algebra::materialize(const affine& a) {
  if (a.is_constant()) return model_.constant(a.constant);
  // A lone node with coefficient 1 is returned itself, which avoids wrapping it in a sum; the
  // form's constant becomes the sum's parameter otherwise.
  if (a.is_scaled_node() && a.terms[0].first == 1.0) return a.terms[0].second;
  std::vector<model::walker> children;
  std::vector<double> coeffs;
  children.reserve(a.terms.size());
  coeffs.reserve(a.terms.size());
  for (const auto& [k, w] : a.terms) {
    tick();
    children.push_back(w);
    coeffs.push_back(k);
  }
  return model_.shared_nary(children, EXPRINFO_SUM, coeffs, basic_alltype(a.constant));
}

// A coefficient 0 is kept in sum nodes only, so that it never reaches the
// coefficients of the other kinds.
std::pair<double, model::walker> affine_algebra::scaled_node(const affine& a) {
  if (a.is_scaled_node() && a.terms[0].first != 0.0) return a.terms[0];
  return {1.0, materialize(a)};
}

affine_algebra::offset_operand affine_algebra::split_offset(const affine& a) {
  // 2x + 3 splits into 2, x and 3, whereas 2x + 3y becomes one sum node with coefficient 1 and
  // offset 0.
  if (a.terms.size() == 1 && a.terms[0].first != 0.0) return {a.terms[0].first, a.terms[0].second, a.constant};
  return {1.0, materialize(a), 0.0};
}

affine affine_algebra::offset_unary(int kind, const affine& arg) {
  const offset_operand op = split_offset(arg);
  return node(model_.shared_nary({op.x}, kind, {op.c}, basic_alltype(op.offset)));
}

affine affine_algebra::apply(int kind, const std::vector<affine>& operands,
                             const basic_alltype& params) {
  // These kinds ignore their coefficients, so each operand must be whole.
  const bool whole = kind == EXPRINFO_PROD || kind == EXPRINFO_DIV || kind == EXPRINFO_RECIPROCAL;
  std::vector<model::walker> children;
  std::vector<double> coeffs;
  for (const affine& a : operands) {
    // For max(2x, y + 1) the children are x and a node for y + 1, with coefficients 2 and 1; in a
    // product, 2x would become a node first, or its factor 2 would be lost.
    const auto [k, w] = whole ? std::pair{1.0, materialize(a)} : scaled_node(a);
    children.push_back(w);
    coeffs.push_back(k);
  }
  return node(model_.shared_nary(children, kind, coeffs, params));
}

}  // namespace zeph::gams
