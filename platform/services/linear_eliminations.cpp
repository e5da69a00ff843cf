#include "platform/services/linear_eliminations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "platform/core/same_bounds.hpp"

namespace zeph {

namespace {

// quistor builds its propagation for every box, and the pairs grow with the
// square of the rows and the product of their lengths: past these counts
// further rows are left to the sweeps alone.
// (bench/linear_eliminations_bench.cpp: on 32 rows of 32 shared free
// variables, building them unbounded took about as long as the rest of the
// propagation's set-up).
constexpr std::size_t max_rows_paired = 16;
constexpr std::size_t max_row_length = 16;
constexpr std::size_t max_combinations = 64;
constexpr std::size_t max_derived_rows = 32;

bool unbounded(interval const& r) {
  return !(std::fabs(r.inf()) < std::numeric_limits<double>::max()) ||
         !(std::fabs(r.sup()) < std::numeric_limits<double>::max());
}

// A linear equality row: its root, constant and coefficient of each
// variable node (a variable used twice has its coefficients added).
struct linear_row {
  unsigned root;
  double constant;
  std::map<unsigned, double> coeffs;
};

bool linear_row_of(expression_node const& root, linear_row& row) {
  if (root.function_type != EXPRINFO_SUM || root.bounds.is_empty() || root.bounds.inf() != root.bounds.sup() ||
      root.child_nodes().size() > max_row_length)
    return false;
  row.root = root.node_num;
  row.constant = root.params.nd();
  auto const& children = root.child_nodes();
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i]->function_type != EXPRINFO_VARIABLE) return false;
    double& c = row.coeffs[children[i]->node_num];
    double const sum = c + root.coeffs[i];
    // A sum of two coefficients that is not exact would have to be enclosed;
    // such rows are rare enough to leave out.
    if (sum - c != root.coeffs[i]) return false;
    c = sum;
  }
  return true;
}

}  // namespace

linear_eliminations::linear_eliminations(model const& m, std::vector<model::walker> const& roots) {
  std::vector<linear_row> rows;
  for (model::walker const& root : roots) {
    linear_row row;
    if (!linear_row_of(*root, row)) continue;
    bool const has_free = std::any_of(row.coeffs.begin(), row.coeffs.end(),
                                      [&](auto const& t) { return unbounded(m.node(t.first).bounds); });
    if (has_free) rows.push_back(std::move(row));
    if (rows.size() == max_rows_paired) break;
  }
  std::set<std::vector<unsigned>> seen;
  std::size_t combinations = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      for (auto const& [p, a_p] : rows[i].coeffs) {
        auto const other = rows[j].coeffs.find(p);
        if (other == rows[j].coeffs.end() || !unbounded(m.node(p).bounds) || a_p == 0.0 || other->second == 0.0)
          continue;
        if (combinations++ == max_combinations) return;
        double const b_p = other->second;
        // b_p * row i - a_p * row j: p cancels exactly; every other
        // coefficient is enclosed.
        std::map<unsigned, interval> coeffs;
        for (auto const& [k, a_k] : rows[i].coeffs)
          if (k != p) coeffs[k] += interval(b_p) * interval(a_k);
        for (auto const& [k, b_k] : rows[j].coeffs)
          if (k != p) coeffs[k] -= interval(a_p) * interval(b_k);
        std::vector<unsigned> nodes;
        double largest = 0.0;
        for (auto const& [k, c] : coeffs) {
          if (c.inf() == 0.0 && c.sup() == 0.0) continue;
          nodes.push_back(k);
          largest = std::max({largest, std::fabs(c.inf()), std::fabs(c.sup())});
        }
        if (nodes.empty() || !std::isfinite(largest) || !seen.insert(nodes).second) continue;
        interval const scale(std::ldexp(1.0, -std::ilogb(largest)));
        derived_row d{rows[i].root,         rows[j].root,         rows[i].constant, rows[j].constant,
                      scale * interval(b_p), scale * interval(a_p), {}};
        for (unsigned k : nodes) d.terms.push_back({k, scale * coeffs[k]});
        rows_.push_back(std::move(d));
        if (rows_.size() == max_derived_rows) return;
      }
}

bool linear_eliminations::narrow(std::vector<interval>& ranges, std::vector<unsigned>& changed) const {
  std::vector<interval> after;
  for (derived_row const& d : rows_) {
    interval const value = d.first_factor * (ranges[d.first] - interval(d.first_constant)) -
                           d.second_factor * (ranges[d.second] - interval(d.second_constant));
    if (value.is_empty()) return false;
    std::size_t const n = d.terms.size();
    auto term = [&](std::size_t k) { return d.terms[k].coeff * ranges[d.terms[k].node]; };
    after.assign(n + 1, interval(0.0));
    for (std::size_t k = n; k-- > 0;) after[k] = term(k) + after[k + 1];
    interval total = after[0];
    total.intersectwith(value);
    if (total.is_empty()) return false;
    interval before(0.0);
    for (std::size_t k = 0; k < n; ++k) {
      interval const& c = d.terms[k].coeff;
      interval& x = ranges[d.terms[k].node];
      if (!(c.inf() > 0.0 || c.sup() < 0.0)) {
        before += term(k);
        continue;
      }
      interval const was = x;
      x.intersectwith((value - (before + after[k + 1])) / c);
      if (x.is_empty()) return false;
      if (!same_bounds(was, x)) changed.push_back(d.terms[k].node);
      before += term(k);
    }
  }
  return true;
}

}  // namespace zeph
