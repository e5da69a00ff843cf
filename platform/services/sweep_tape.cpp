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

tape_parents::tape_parents(const sweep_tape& tape, std::size_t nodes) : first_(nodes + 1, 0) {
  for (std::size_t t = 0; t < tape.size(); ++t)
    for (unsigned c : tape.children(t)) ++first_[c + 1];
  for (std::size_t k = 0; k < nodes; ++k) first_[k + 1] += first_[k];
  parents_.resize(first_[nodes]);
  std::vector<unsigned> fill(first_.begin(), first_.end() - 1);
  for (std::size_t t = 0; t < tape.size(); ++t)
    for (unsigned c : tape.children(t)) parents_[fill[c]++] = tape.node(t);
}

}  // namespace zeph
