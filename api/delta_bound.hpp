#pragma once
// Narrowing node ranges of the box. A bound delta never widens a range: each
// listed range becomes the intersection of its current value and the new one.

#include <vector>

#include "api/delta.hpp"
#include "api/delta_undo.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

class bound_delta : public cloneable<bound_delta, delta_base> {
 public:
  // indices and new_ranges run in parallel. An empty index list stands for
  // every node of the expression graph, with one new range per node; both
  // lists empty is a change of no node.
  bound_delta(std::vector<unsigned> const& indices,
              std::vector<interval> const& new_ranges);

  // Refuses (false) when the lists do not fit the node's box; marks the node
  // infeasible when a range becomes empty.
  bool apply(work_node& node, undelta_base*& undo,
             unsigned long long const& id) const override;

  bool operator==(delta_base const& other) const override;

  std::vector<unsigned> indices;
  std::vector<interval> new_ranges;
};

// Restores the ranges and the infeasible flag a bound delta changed.
class bound_undelta : public cloneable<bound_undelta, undelta_base> {
 public:
  bound_undelta(std::vector<unsigned> indices, std::vector<interval> old_ranges,
                bool old_infeasible);

  bool unapply(work_node& node, unsigned long long const& id) const override;

  std::vector<unsigned> indices;
  std::vector<interval> old_ranges;
  bool old_infeasible;
};

}  // namespace zeph
