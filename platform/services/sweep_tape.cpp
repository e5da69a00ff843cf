/*
 * Flattens the children of an ordered node list into one array, and inverts that layout into
 * parents.
 */
#include "platform/services/sweep_tape.hpp"

#include <utility>

namespace zeph {

sweep_tape::sweep_tape(const model& m, std::vector<unsigned> order) : nodes_(std::move(order)) {
  first_child_.reserve(nodes_.size() + 1);
  // Position t's children run from offset t up to offset t + 1: child counts 2, 0, 3 give 0, 2, 2,
  // 5.
  first_child_.push_back(0);
  for (unsigned k : nodes_) {
    for (const expression_node* c : m.node(k).child_nodes()) children_.push_back(c->node_num);
    first_child_.push_back(static_cast<unsigned>(children_.size()));
  }
}

inverted_index tape_parents(const sweep_tape& tape, std::size_t nodes) {
  return inverted_index(nodes, [&tape](auto pair) {
    for (std::size_t t = 0; t < tape.size(); ++t)
      for (unsigned c : tape.children(t)) pair(c, tape.node(t));
  });
}

}  // namespace zeph
