#pragma once
// Narrowing node ranges of the box. A bound delta never widens a range: each
// listed range becomes the intersection of its current value and the new one.

#include <span>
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
  // The same narrowing without the undo record, for a node that is not
  // taken back (a scratch copy): on a large box the record, a copy of every
  // range the delta names, costs more than the narrowing.
  bool narrow(work_node& node) const;

  bool operator==(delta_base const& other) const override;

  std::vector<unsigned> indices;
  std::vector<interval> new_ranges;

 private:
  // Narrows the ranges of a box the lists fit.
  void narrow_fitting(work_node& node) const;
};

// Applies d to a node that is not taken back: a bound delta without its
// undo record, any other delta through apply, its record dropped. False
// when d does not apply.
bool apply_for_good(delta_base const& d, work_node& node);

// The bound delta that takes a box from the ranges now to ranges (one per
// node each): it names only the nodes whose range differs, bit for bit, or
// is empty, so that a step narrowing a few nodes of a large graph carries,
// applies and keeps those alone; applied, it leaves the box as the delta of
// every node would. Lists of other lengths give the delta of every node.
bound_delta narrowing_delta(std::vector<interval> const& now, std::vector<interval> const& ranges);
// The same, where only the nodes among (ascending node numbers) may differ:
// the others are not compared. Lists of other lengths give the delta of
// every node, as above.
bound_delta narrowing_delta(std::vector<interval> const& now, std::vector<interval> const& ranges,
                            std::span<unsigned const> among);

// Restores the ranges and the infeasible flag a bound delta changed. As in
// the delta, an empty index list stands for every node, with one old range
// per node.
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
