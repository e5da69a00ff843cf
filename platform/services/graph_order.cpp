/*
 * Walks the graph depth first and appends a node once its children are done. Nodes reached carry
 * the current stamp, so one shared by several parents or roots is appended once: r over a and b,
 * both over v, gives v, a, b, r.
 */
#include "platform/services/graph_order.hpp"

namespace zeph {

// An explicit stack: expressions can nest deeper than the call stack allows.
void subgraph_orderer::append_below(const expression_node& root, std::vector<unsigned>& order) {
  if (mark_[root.node_num] == stamp_) return;
  mark_[root.node_num] = stamp_;
  stack_.emplace_back(&root, 0);
  while (!stack_.empty()) {
    auto& [n, next] = stack_.back();
    const bool leaf = n->function_type == EXPRINFO_VARIABLE || n->function_type == EXPRINFO_CONSTANT;
    if (!leaf && next < n->child_nodes().size()) {
      // next must advance before emplace_back, which may move the stack's storage and invalidate
      // both references.
      const expression_node* c = n->child_nodes()[next++];
      if (mark_[c->node_num] != stamp_) {
        mark_[c->node_num] = stamp_;
        stack_.emplace_back(c, 0);
      }
    } else {
      order.push_back(n->node_num);
      stack_.pop_back();
    }
  }
}

std::vector<unsigned> subgraph_orderer::below(const expression_node& root) {
  ++stamp_;  // a new order: every node counts as not reached
  std::vector<unsigned> order;
  append_below(root, order);
  return order;
}

std::vector<unsigned> order_below(const model& m, const std::vector<model::walker>& roots) {
  subgraph_orderer orderer(m);
  std::vector<unsigned> order;
  // The roots share one stamp, so a later root adds only what earlier ones did not reach.
  for (const auto& r : roots)
    if (!r.empty()) orderer.append_below(*r, order);
  return order;
}

}  // namespace zeph
