#pragma once
// A box as the search graph keeps it while it waits to be explored.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/intrusive_ptr.hpp"
#include "platform/core/model.hpp"
#include "platform/services/range_changes.hpp"

namespace zeph {

// Keeps the ranges of the variables and of the objective node: 16 bytes a
// variable instead of one range for every node of the graph, which for a
// large model with its Karush-John system is ten to forty times as much.
// Every other node reads as the model's declared bounds of the node. Those
// hold on the whole search region, so the box stays sound; the ranges that
// propagation had narrowed follow from the variables' and are narrowed again
// when the box is worked on. The objective's range carries the box's lower
// bound, which the reports and the box choice read.
//
// A box stored beside a similar one (a child beside its parent: a split
// changes one variable) shares that box's variable ranges and keeps only the
// ranges that differ, so that a graph of many boxes holds a few full sets of
// ranges. The shared ranges live as long as any box that reads them, so a
// box reads the same after the one it was stored beside is gone.
class stored_box {
 public:
  stored_box() = default;
  stored_box(stored_box const& other);
  // A box moved from is left empty.
  stored_box(stored_box&& other) noexcept { swap(other); }
  stored_box& operator=(stored_box const& other);
  stored_box& operator=(stored_box&& other) noexcept;
  ~stored_box() = default;
  // ranges: one per node of m.
  stored_box(model const& m, std::vector<interval> const& ranges);
  // The same, sharing the variable ranges of like when few differ.
  stored_box(model const& m, std::vector<interval> const& ranges, stored_box const& like);

  // This box with each (node number, range) of changes intersected into the
  // node's range, in their order: the variables' and the objective's ranges
  // as kept, the others' as the declared bounds the box reads for them, which
  // stay. emptied tells whether some node's range came out empty. The same
  // box as storing the expanded ranges with the changes applied, stored
  // beside this one, without expanding them. Every node must be one of the
  // model's.
  stored_box narrowed(std::span<std::pair<unsigned, interval> const> changes, bool& emptied) const;
  // The logarithm of the volume of the box of the original variables (see
  // box_log_volume).
  double log_volume() const;

  // The range of node k: the kept one, or the node's declared bounds (also
  // for nodes the model gained after the box was stored).
  interval operator[](unsigned k) const;
  // The same; std::out_of_range when the model has no node k.
  interval at(unsigned k) const;
  // The number of nodes of the model as it is now.
  std::size_t size() const { return base_ ? base_->owner->number_of_nodes() : 0; }
  // One range per node of the model as it is now.
  std::vector<interval> expand() const;
  // The same into ranges, reusing its storage.
  void expand_into(std::vector<interval>& ranges) const;

 private:
  // The variables' ranges by number, the model they belong to and the node
  // whose range the box keeps beside them, which boxes stored beside each
  // other share.
  struct shared_ranges : intrusively_counted {
    shared_ranges(model const& m, std::vector<interval> r)
        : owner(&m), ranges(std::move(r)), objective(objective_node(m)) {}
    model const* owner;
    std::vector<interval> ranges;
    unsigned objective;  // the objective's node number, when it is no variable
  };
  void swap(stored_box& other) noexcept;
  // The variables' ranges by number read through range(j), beside like
  // (null: no box), which it shares when few of them differ.
  template <class VariableRange>
  void keep_variables(model const& m, VariableRange range, stored_box const* like);
  // The range of variable j, whose node is k.
  interval variable(std::size_t j, unsigned k) const;
  // The ranges of the model's variables by number.
  std::vector<interval> variables_by_number() const;
  void keep_objective(model const& m, std::vector<interval> const& ranges);
  // The node of m's objective when it is no variable, else no_node.
  static unsigned objective_node(model const& m);

  // Null for no box. One word where the model's address beside a shared
  // pointer took three: a node of the search graph holds a stored box for
  // each open box, and these sixteen bytes took its allocation past a size
  // class.
  intrusive_ptr<shared_ranges const> base_;
  // The variables' ranges where the box differs from base_'s.
  range_changes changes_;
  // The range of base_'s objective node (its declared bounds where the
  // ranges stored did not reach it); the node's number is the model's, kept
  // in base_ so that the node of the search graph stays within its size
  // class.
  interval objective_range_;
  static constexpr unsigned no_node = ~0U;
};

}  // namespace zeph
