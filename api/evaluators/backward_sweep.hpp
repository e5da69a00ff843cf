#pragma once
// Order of a backward sweep: the nodes below a start node, each once, every
// parent before its children. A sweep in this order hands a node its whole
// adjoint (the sum over its parents) before passing it on, so a node shared
// by several parents costs once however many paths reach it.

#include <utility>
#include <vector>

#include "api/evaluators/walk_memo.hpp"
#include "platform/core/expression_node.hpp"

namespace zeph {

// descend(node) tells whether the sweep goes below node.
template <class Descend>
std::vector<expression_node const*> parents_first(expression_node const& start, Descend descend) {
  shared_walk_memo<char> seen = pooled_walk_memo<char>();
  seen->start();
  std::vector<expression_node const*> order;
  // Depth first with an explicit stack (graphs nest deeper than the call
  // stack allows); a node is appended after all its children, so the
  // reversed list has every parent before its children.
  std::vector<std::pair<expression_node const*, std::size_t>> stack{{&start, 0}};
  seen->store(start.node_num, 1);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (descend(*node) && next < node->child_nodes().size()) {
      expression_node const* child = node->child_nodes()[next++];
      if (seen->find(child->node_num) == nullptr) {
        seen->store(child->node_num, 1);
        stack.emplace_back(child, 0);
      }
    } else {
      order.push_back(node);
      stack.pop_back();
    }
  }
  return {order.rbegin(), order.rend()};
}

// The adjoint a sweep has gathered for a node: added into, starting from the
// first contribution.
template <class T>
void add_adjoint(walk_memo<T>& adjoints, unsigned node_num, T const& contribution) {
  if (T const* known = adjoints.find(node_num))
    adjoints.store(node_num, *known + contribution);
  else
    adjoints.store(node_num, contribution);
}

}  // namespace zeph
