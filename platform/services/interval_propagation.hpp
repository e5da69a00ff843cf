#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/inverted_index.hpp"
#include "platform/core/model.hpp"
#include "platform/services/first_pass_memo.hpp"
#include "platform/services/linear_eliminations.hpp"
#include "platform/services/sweep_tape.hpp"

namespace zeph {

// Forward-backward interval constraint propagation over a model's graph.
//
// Each node's range is intersected with its declared bounds (a constraint's
// bounds are its allowed values) and with the enclosure of its value computed
// from its children; then, from the roots down, each node's range is
// projected back onto its children through the inverse of its function
// (sums, products, quotients, reciprocals, squares, square roots, integer
// powers, exp and log). Sweeps repeat while some range still shrinks by more
// than a hundredth of its width. A sweep skips the work on a node whose own
// and operands' ranges have not changed since that work was last done, in
// this run or before the last complete run ended, and the projection of a
// node whose range is still exactly its function's enclosure over its
// operands, for a function defined all over them: either would change
// nothing, so the result is that of working on every node. The first sweep
// on a new box takes, for each node that starts as it did in the last such
// sweep and whose operands left that sweep as they did then, the range it
// left with (first_pass_memo.hpp).
//
// After the sweeps, the rows that pairs of linear equality rows give by
// eliminating a free variable they share (linear_eliminations.hpp) narrow
// the box, and the constraints their narrowing reaches are projected again.
// On a box with an unbounded side a run ends with the row test of
// monotone_rows.hpp, which removes boxes the sweeps cannot bound.
//
// Every narrowing keeps every point of the box at which all constraints hold
// and the objective lies in the objective node's given range, so capping that
// range at the best known value keeps every point that can improve on it.
class interval_propagation {
 public:
  // Propagates over the objective (when the model has one) and every
  // constraint that is not a derivative row of the Karush-John system.
  explicit interval_propagation(const model& m);
  ~interval_propagation();

  // Narrows ranges (one per node, by node number; nodes it does not hold are
  // taken at their bounds). False when the box is proved to hold no such
  // point; ranges are then meaningless. Past the deadline (a time() value;
  // 0 for none), or once stop (when given) answers true, it stops with what
  // it narrowed so far: each narrowing keeps every such point on its own.
  bool run(std::vector<interval>& ranges, std::time_t deadline = 0, bool (*stop)() = nullptr) const;
  // The same narrowing, started from the constraints (and the objective)
  // that use one of the changed nodes: each constraint is projected on its
  // own, and one whose nodes shrink noticeably puts every other constraint
  // that uses them back on the work list; within a constraint, only the
  // nodes whose operands (or own range) changed since the run began are
  // enclosed or projected again. For ranges that differ from an already
  // propagated box only in the changed nodes this costs the part of the
  // model those changes reach, not the whole model. Each projection keeps
  // every such point, so the result is as sound as run's; it may be wider,
  // since constraints no change reaches are not projected again.
  bool run_from(std::vector<interval>& ranges, const std::vector<unsigned>& changed, std::time_t deadline = 0,
                bool (*stop)() = nullptr) const;
  // The nodes a run (or run_from) may narrow, in ascending order: those
  // below the objective and the rows it propagates. It leaves every other
  // range as it found it.
  const std::vector<unsigned>& reach() const { return reach_; }
  // Sweeps of a run unless limited.
  static constexpr int max_sweeps = 50;
  // At most this many sweeps per run (fewer once the ranges settle); every
  // sweep keeps all such points, so stopping early stays sound. run_from
  // makes at most as many projections as this many sweeps.
  void limit_sweeps(int sweeps) { sweep_limit_ = sweeps; }

 private:
  class clock_watch;
  // The work list's index: below each root its own order, and for each
  // node the roots that use it. Built on the first run_from.
  struct root_index {
    std::vector<sweep_tape> order;  // by root
    inverted_index users;           // by node, root numbers
  };
  const root_index& roots() const;
  void fill_ranges(std::vector<interval>& ranges) const;
  // Projects the constraints that use a changed node, and again each one
  // whose nodes another projection narrowed noticeably, up to as many
  // projections as sweeps full sweeps make.
  bool settle(std::vector<interval>& r, const std::vector<unsigned>& changed, int sweeps, clock_watch& clock) const;
  // Narrows by the eliminations and settles what they change, a few rounds.
  bool eliminate(std::vector<interval>& r, clock_watch& clock) const;
  class work_stamps;
  // One forward (backward) pass over order; with stamps, work that would
  // change nothing is skipped.
  bool forward(const sweep_tape& order, std::vector<interval>& r, clock_watch& clock,
               work_stamps* stamps = nullptr, first_pass_memo* memo = nullptr) const;
  bool backward(const sweep_tape& order, std::vector<interval>& r, clock_watch& clock,
                work_stamps* stamps = nullptr) const;
  // Narrows node's range in r to the enclosure of its function over its
  // children (numbered kids); exact tells whether the range is now exactly
  // that enclosure, for a function defined all over them. False when the
  // range comes out empty.
  bool enclose(const expression_node& node, std::span<const unsigned> kids, std::vector<interval>& r,
               bool& exact) const;
  // Narrows node's children (numbered kids) in r; operands holds their
  // ranges as it begins.
  bool project(const expression_node& node, std::span<const unsigned> kids, const std::vector<interval>& operands,
               std::vector<interval>& r) const;
  bool project_sum(const expression_node& node, std::span<const unsigned> kids,
                   const std::vector<interval>& operands, std::vector<interval>& r) const;
  // suffix_[j] = term(j) combined with every later term (unit past the
  // last), so that an n-ary node narrows all its children in O(n).
  template <class Term, class Combine>
  const std::vector<interval>& suffixes(std::size_t k, Term term, const interval& unit, Combine combine) const;

  const model& m_;
  std::vector<model::walker> roots_of_rows_;  // the objective and the rows propagated
  linear_eliminations eliminations_;
  sweep_tape order_;
  inverted_index parents_;  // within order_, which every sweep's tape is part of
  std::vector<unsigned> reach_;
  int sweep_limit_ = max_sweeps;
  mutable std::vector<interval> suffix_, terms_;  // scratch of one projection
  mutable std::unique_ptr<root_index> roots_;
  // The work done so far and where the last complete run ended (kept_):
  // the next run skips the work that would repeat it.
  std::unique_ptr<work_stamps> stamps_;
  // Those of settle, apart: a settle works on copies (the slabs of a box),
  // which must not count as work done on the box itself.
  std::unique_ptr<work_stamps> settle_stamps_;
  mutable std::vector<interval> last_ranges_;
  mutable bool kept_ = false;
  // What the first forward pass of the last run on a new box found: the
  // next such pass computes only the enclosures whose inputs differ.
  mutable first_pass_memo first_pass_;
  // Scratch of settle (its work list, which roots are listed) and of one
  // node's operands in a pass:
  // a propagation runs thousands of times a second on a small model, and
  // allocating these on every call was some 8% of its work on ex8_1_7.
  mutable std::vector<unsigned> work_;
  mutable std::vector<char> listed_;
  mutable std::vector<interval> operands_;
};

// The propagation over m that this thread keeps while m's graph stays the
// same (graph versions are unique across models), limited to sweeps sweeps:
// its orders are built once, not once per box, and each run skips the work
// the thread's last run already did, whoever asked for it.
interval_propagation& kept_propagation(const model& m, int sweeps = interval_propagation::max_sweeps);

}  // namespace zeph
