#include "platform/services/graph_order.hpp"

namespace zeph {

std::vector<unsigned> order_below(const model& m, const std::vector<model::walker>& roots) {
  std::vector<char> reached(m.number_of_nodes(), 0);
  // An explicit stack: expressions can nest deeper than the call stack allows.
  std::vector<const expression_node*> stack;
  for (const auto& r : roots)
    if (!r.empty()) stack.push_back(r.get());
  while (!stack.empty()) {
    const expression_node* n = stack.back();
    stack.pop_back();
    if (reached[n->node_num]) continue;
    reached[n->node_num] = 1;
    if (n->function_type == EXPRINFO_VARIABLE || n->function_type == EXPRINFO_CONSTANT) continue;
    for (const expression_node* c : n->child_nodes()) stack.push_back(c);
  }
  std::vector<unsigned> order;
  for (unsigned k : m.topological_order())
    if (reached[k]) order.push_back(k);
  return order;
}

}  // namespace zeph
