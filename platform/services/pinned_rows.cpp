#include "platform/services/pinned_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>

#include "platform/core/expression_kinds.hpp"

namespace zeph {

namespace {

using term = std::pair<expression_node const*, double>;

// A row as its constant and its terms with their coefficients, sorted; a
// row that is no sum is one term of coefficient 1.
struct linear_view {
  double constant = 0.0;
  std::vector<term> terms;
};

linear_view view_of(model::walker const& row) {
  expression_node const& n = *row;
  linear_view v;
  if (n.function_type != EXPRINFO_SUM) {
    v.terms.emplace_back(&n, 1.0);
    return v;
  }
  v.constant = n.params.nd();
  std::vector<expression_node*> const& children = n.child_nodes();
  for (std::size_t k = 0; k < children.size(); ++k) v.terms.emplace_back(children[k], n.coeffs[k]);
  std::sort(v.terms.begin(), v.terms.end());
  return v;
}

// The terms with every coefficient negated, sorted again.
std::vector<term> negated(std::vector<term> terms) {
  for (term& t : terms) t.second = -t.second;
  std::sort(terms.begin(), terms.end());
  return terms;
}

// A finite bound of a's at which b = sum - a lies within b's bounds for
// every real sum in sum and may lie on one of them: the bounds meet there,
// and the pair leaves a no other value. None when neither finite bound
// does (a band between the two rows holds points that satisfy both
// strictly, and these are proved as they are).
std::optional<double> meeting_value(interval const& a_bounds, interval const& sum, interval const& b_bounds) {
  for (double const v : {a_bounds.sup(), a_bounds.inf()}) {
    if (!std::isfinite(v)) continue;
    interval const b = sum - interval(v);
    bool const within = b_bounds.inf() <= b.inf() && b.sup() <= b_bounds.sup();
    if (within && (b.contains(b_bounds.inf()) || b.contains(b_bounds.sup()))) return v;
  }
  return std::nullopt;
}

using waiting_rows = std::vector<std::pair<model::walker, double>>;

// Pairs c (of constant constant) with the first of rows, rows over its terms
// negated, whose bounds meet its own, and takes that one out of rows; false
// when none does.
bool pair_with(waiting_rows& rows, model::walker const& c, double constant, std::vector<pinned_row>& out) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    interval const sum = interval(rows[k].second) + interval(constant);
    std::optional<double> const value = meeting_value(rows[k].first->bounds, sum, c->bounds);
    if (!value) continue;
    out.push_back({rows[k].first, c, *value});
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
  }
  return false;
}

}  // namespace

std::vector<pinned_row> pinned_rows(std::vector<model::walker> const& constraints) {
  // Each unpaired inequality waits under its negated terms for its partner.
  std::map<std::vector<term>, waiting_rows> waiting;
  std::vector<pinned_row> out;
  for (model::walker const& c : constraints) {
    if (c->bounds.inf() == c->bounds.sup()) continue;
    linear_view v = view_of(c);
    if (auto it = waiting.find(v.terms); it != waiting.end() && pair_with(it->second, c, v.constant, out)) continue;
    waiting[negated(std::move(v.terms))].emplace_back(c, v.constant);
  }
  return out;
}

}  // namespace zeph
