#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/inverted_index.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// An order of nodes laid out for sweeps over it: the node numbers in order
// and, beside them, each node's children's numbers in one array. A sweep
// reads both in sequence instead of following every node's list of child
// pointers into the nodes, which on a propagation sweep was a quarter of
// the walk's own work.
class sweep_tape {
 public:
  sweep_tape() = default;
  // The children are those of m's nodes as they stand, in their order.
  sweep_tape(const model& m, std::vector<unsigned> order);

  std::size_t size() const { return nodes_.size(); }
  const std::vector<unsigned>& nodes() const { return nodes_; }
  unsigned node(std::size_t t) const { return nodes_[t]; }
  std::span<const unsigned> children(std::size_t t) const {
    return {children_.data() + first_child_[t], children_.data() + first_child_[t + 1]};
  }

 private:
  std::vector<unsigned> nodes_;
  std::vector<unsigned> first_child_;  // one past the nodes: the end of the last
  std::vector<unsigned> children_;
};

// For each node of a tape, the tape's nodes that have it as a child: who
// must be looked at again when its range changes. nodes: one past the
// largest node number of the tape.
inverted_index tape_parents(const sweep_tape& tape, std::size_t nodes);

}  // namespace zeph
