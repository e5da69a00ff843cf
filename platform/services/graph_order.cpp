#include "platform/services/graph_order.hpp"

#include <utility>

namespace zeph {

namespace {

// Appends to order the nodes below root whose mark differs from stamp, children
// before parents, and marks them with stamp. An explicit stack: expressions can
// nest deeper than the call stack allows.
void append_post_order(const expression_node* root, unsigned stamp, std::vector<unsigned>& mark,
                       std::vector<unsigned>& order) {
  if (mark[root->node_num] == stamp) return;
  std::vector<std::pair<const expression_node*, std::size_t>> stack;
  mark[root->node_num] = stamp;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto& [n, next] = stack.back();
    const bool leaf = n->function_type == EXPRINFO_VARIABLE || n->function_type == EXPRINFO_CONSTANT;
    if (!leaf && next < n->child_nodes().size()) {
      const expression_node* c = n->child_nodes()[next++];
      if (mark[c->node_num] != stamp) {
        mark[c->node_num] = stamp;
        stack.emplace_back(c, 0);
      }
    } else {
      order.push_back(n->node_num);
      stack.pop_back();
    }
  }
}

}  // namespace

std::vector<unsigned> order_below(const model& m, const std::vector<model::walker>& roots) {
  std::vector<unsigned> mark(m.number_of_nodes(), 0), order;
  for (const auto& r : roots)
    if (!r.empty()) append_post_order(r.get(), 1, mark, order);
  return order;
}

std::vector<std::vector<unsigned>> orders_below_each(const model& m, const std::vector<model::walker>& roots) {
  std::vector<unsigned> mark(m.number_of_nodes(), 0);
  std::vector<std::vector<unsigned>> orders(roots.size());
  for (std::size_t r = 0; r < roots.size(); ++r)
    if (!roots[r].empty()) append_post_order(roots[r].get(), static_cast<unsigned>(r + 1), mark, orders[r]);
  return orders;
}

}  // namespace zeph
