#include "platform/core/sparsity.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace zeph {

namespace {

using pair_set = std::set<std::pair<unsigned, unsigned>>;

bool is_linear(int kind) {
  return kind == EXPRINFO_SUM || kind == EXPRINFO_LINEAR || kind == EXPRINFO_LIN ||
         kind == EXPRINFO_CONSTANT || kind == EXPRINFO_VARIABLE;
}

class pattern_builder {
 public:
  explicit pattern_builder(const model& m) : m_(m), vars_(m.number_of_nodes()), known_(m.number_of_nodes()) {}

  void add(const expression_node& node) {
    if (visited_.insert(node.node_num).second == false) return;
    if (is_linear(node.function_type)) {
      if (node.function_type == EXPRINFO_VARIABLE || node.function_type == EXPRINFO_CONSTANT) return;
      for (const expression_node* child : node.child_nodes()) add(*child);
      return;
    }
    // The variables of a nonlinear node may all be coupled; the pairs of its
    // descendants are among them.
    const auto& v = variables(node);
    for (unsigned a : v)
      for (unsigned b : v)
        if (a >= b) pairs_.insert({a, b});
  }

  const pair_set& pairs() const { return pairs_; }

 private:
  // The variables a node depends on, from the graph itself.
  const std::vector<unsigned>& variables(const expression_node& node) {
    const unsigned k = node.node_num;
    if (known_[k]) return vars_[k];
    std::vector<unsigned> result;
    if (node.function_type == EXPRINFO_VARIABLE) {
      result.push_back(static_cast<unsigned>(node.params.nn()));
    } else if (node.function_type != EXPRINFO_CONSTANT) {
      if (node.function_type == EXPRINFO_LIN) result = linear_form_variables(node.params.nn());
      for (const expression_node* child : node.child_nodes()) {
        const auto& cv = variables(*child);
        std::vector<unsigned> merged;
        std::set_union(result.begin(), result.end(), cv.begin(), cv.end(), std::back_inserter(merged));
        result.swap(merged);
      }
    }
    known_[k] = true;
    vars_[k] = std::move(result);
    return vars_[k];
  }

  std::vector<unsigned> linear_form_variables(int row) const {
    std::vector<unsigned> result;
    const auto& s = m_.linear_forms().storage();
    if (row < 0 || row >= s.nrows()) return result;
    for (int k = s.row_begin(row); k < s.row_end(row); ++k)
      if (s.value(k) != 0.0) result.push_back(static_cast<unsigned>(s.column(k)));
    return result;
  }

  const model& m_;
  std::vector<std::vector<unsigned>> vars_;
  std::vector<bool> known_;
  std::set<unsigned> visited_;
  pair_set pairs_;
};

}  // namespace

void hessian_pattern(const model& m, const std::vector<model::walker>& roots,
                     std::vector<unsigned>& rows, std::vector<unsigned>& cols) {
  pattern_builder builder(m);
  for (const auto& root : roots)
    if (!root.empty()) builder.add(*root);
  rows.clear();
  cols.clear();
  for (auto [r, c] : builder.pairs()) {
    rows.push_back(r);
    cols.push_back(c);
  }
}

void sparsity(const model& m, std::vector<unsigned>& rows, std::vector<unsigned>& cols,
              bool with_objective, bool one_triangle, int first_constraint, bool with_constraints) {
  std::vector<model::walker> roots;
  if (with_objective && m.objective_factor() != 0) roots.push_back(m.objective());
  if (with_constraints)
    for (std::size_t j = static_cast<std::size_t>(std::max(first_constraint, 0));
         j < m.constraints().size(); ++j)
      roots.push_back(m.constraints()[j]);
  hessian_pattern(m, roots, rows, cols);
  if (one_triangle) return;
  const std::size_t lower = rows.size();
  for (std::size_t t = 0; t < lower; ++t)
    if (rows[t] != cols[t]) {
      rows.push_back(cols[t]);
      cols.push_back(rows[t]);
    }
}

}  // namespace zeph
