/*
 * Collects the variable pairs a Hessian may need from the expression graph, without
 * differentiating anything. sparsity picks the root expressions and hands them to hessian_pattern,
 * which walks down from them and replaces the contents of rows and cols. Mirroring comes last, on
 * the finished triangle.
 */
#include "platform/core/sparsity.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace zeph {

namespace {

bool passes_pairs_through(int kind) {
  return kind == EXPRINFO_SUM || kind == EXPRINFO_LINEAR || kind == EXPRINFO_LIN;
}

}  // namespace

void hessian_pattern(const model& m, const std::vector<model::walker>& roots,
                     std::vector<unsigned>& rows, std::vector<unsigned>& cols, load_poll poll) {
  std::set<std::pair<unsigned, unsigned>> pairs;
  std::vector<bool> visited(m.number_of_nodes(), false);
  // An explicit stack: expressions can nest deeper than the call stack allows.
  std::vector<const expression_node*> stack;
  for (const auto& root : roots)
    if (!root.empty()) stack.push_back(root.get());
  while (!stack.empty()) {
    const expression_node& node = *stack.back();
    stack.pop_back();
    // Roots share subexpressions, so a node reached twice is expanded once; its pairs are already
    // in the set.
    if (visited[node.node_num]) continue;
    visited[node.node_num] = true;
    const int kind = node.function_type;
    if (kind == EXPRINFO_VARIABLE || kind == EXPRINFO_CONSTANT) continue;
    if (passes_pairs_through(kind)) {
      for (const expression_node* child : node.child_nodes()) stack.push_back(child);
      continue;
    }
    // Any other node may couple all its variables; the pairs of its
    // descendants are among them.
    const auto v = node.var_indicator.variables();
    // variables() ascends, so b <= a gives row >= col, diagonal included: variables {2, 5} yield
    // (2,2), (5,2), (5,5).
    for (std::size_t a = 0; a < v.size(); ++a)
      for (std::size_t b = 0; b <= a; ++b) {
        pairs.insert({v[a], v[b]});
        poll.tick();
      }
  }
  rows.clear();
  cols.clear();
  for (auto [r, c] : pairs) {
    rows.push_back(r);
    cols.push_back(c);
  }
}

void sparsity(const model& m, std::vector<unsigned>& rows, std::vector<unsigned>& cols,
              bool with_objective, bool one_triangle, int first_constraint, bool with_constraints,
              load_poll poll) {
  std::vector<model::walker> roots;
  if (with_objective && m.objective_factor() != 0) roots.push_back(m.objective());
  // A negative first_constraint counts as 0; one past the end adds no roots.
  if (with_constraints)
    for (std::size_t j = static_cast<std::size_t>(std::max(first_constraint, 0));
         j < m.constraints().size(); ++j)
      roots.push_back(m.constraints()[j]);
  hessian_pattern(m, roots, rows, cols, std::move(poll));
  if (one_triangle) return;
  // The count is fixed first because the loop appends to the lists it reads. Mirrored pairs follow
  // the sorted triangle, so the full list is not sorted.
  const std::size_t lower = rows.size();
  for (std::size_t t = 0; t < lower; ++t)
    if (rows[t] != cols[t]) {
      rows.push_back(cols[t]);
      cols.push_back(rows[t]);
    }
}

}  // namespace zeph
