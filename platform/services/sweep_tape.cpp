#include "platform/services/sweep_tape.hpp"

#include <utility>

namespace zeph {

sweep_tape::sweep_tape(const model& m, std::vector<unsigned> order) : nodes_(std::move(order)) {
  first_child_.reserve(nodes_.size() + 1);
  first_child_.push_back(0);
  for (unsigned k : nodes_) {
    for (const expression_node* c : m.node(k).child_nodes()) children_.push_back(c->node_num);
    first_child_.push_back(static_cast<unsigned>(children_.size()));
  }
}

}  // namespace zeph
