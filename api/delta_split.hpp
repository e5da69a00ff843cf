#pragma once
// Splitting the box: each branch is the list of deltas that makes one child.
// Applying a split only files the branches in the work node under a new split
// id; the search graph turns them into child nodes.

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "api/delta.hpp"
#include "api/delta_undo.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

class split_delta : public cloneable<split_delta, delta_base> {
 public:
  using branch = std::vector<delta>;

  // An engine that builds its own branches starts from the name alone.
  explicit split_delta(std::string const& action = "split") : cloneable(action) {}
  // Bisection of one node's range: the first child gets first, the second
  // child second.
  split_delta(unsigned var, interval const& first, interval const& second);

  // Appends the 2^n branches of splitting the n nodes at once: one branch per
  // choice of a half for every node, the choices counted in binary with node 0
  // the fastest digit and 0 the first half; each branch is one bound change
  // over all n nodes. n = 0 appends one branch with an empty bound change.
  // halves[i] are the two halves of node nodes[i]; lists of different lengths
  // raise api_exception (type 4), and so do more than max_multisplit_nodes
  // nodes, whose 2^n branches no search could store.
  static constexpr std::size_t max_multisplit_nodes = 16;
  void add_multisplit(std::vector<unsigned> nodes,
                      std::vector<std::pair<interval, interval>> const& halves);

  bool apply(work_node& node, undelta_base*& undo,
             unsigned long long const& id) const override;

  bool operator==(delta_base const& other) const override;

  std::list<branch> branches;
};

class split_undelta : public cloneable<split_undelta, undelta_base> {
 public:
  explicit split_undelta(unsigned split_id) : split_id(split_id) {}

  bool unapply(work_node& node, unsigned long long const& id) const override;

  unsigned split_id;
};

}  // namespace zeph
