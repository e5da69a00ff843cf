#pragma once

#include <utility>
#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

// The numbers of the nodes below the given roots (roots included), children
// before parents. Variables and constants end the descent: their only child
// is the graph's exit node, which carries no value. The cost is the size of
// the part of the graph below the roots (plus one mark a node).
std::vector<unsigned> order_below(const model& m, const std::vector<model::walker>& roots);

// The same order below one root at a time, on demand. The marks are kept
// between calls, so each order costs the size of its own part of the graph,
// not the whole graph.
class subgraph_orderer {
 public:
  explicit subgraph_orderer(const model& m) : mark_(m.number_of_nodes(), 0) {}
  std::vector<unsigned> below(const expression_node& root);
  // Appends the nodes below root that the current order has not reached.
  void append_below(const expression_node& root, std::vector<unsigned>& order);

 private:
  std::vector<unsigned> mark_;
  unsigned stamp_ = 1;
  std::vector<std::pair<const expression_node*, std::size_t>> stack_;
};

}  // namespace zeph
