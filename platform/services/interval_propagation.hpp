#pragma once

#include <cstddef>
#include <ctime>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Forward-backward interval constraint propagation over a model's graph.
//
// Each node's range is intersected with its declared bounds (a constraint's
// bounds are its allowed values) and with the enclosure of its value computed
// from its children; then, from the roots down, each node's range is
// projected back onto its children through the inverse of its function
// (sums, products, quotients, reciprocals, squares, square roots, integer
// powers, exp and log). Sweeps repeat while some range still shrinks by more
// than a hundredth of its width.
//
// Every narrowing keeps every point of the box at which all constraints hold
// and the objective lies in the objective node's given range, so capping that
// range at the best known value keeps every point that can improve on it.
class interval_propagation {
 public:
  // Propagates over the objective (when the model has one) and every
  // constraint that is not a derivative row of the Karush-John system.
  explicit interval_propagation(const model& m);

  // Narrows ranges (one per node, by node number; nodes it does not hold are
  // taken at their bounds). False when the box is proved to hold no such
  // point; ranges are then meaningless. Past the deadline (a time() value;
  // 0 for none), or once stop (when given) answers true, it stops with what
  // it narrowed so far: each narrowing keeps every such point on its own.
  bool run(std::vector<interval>& ranges, std::time_t deadline = 0, bool (*stop)() = nullptr) const;
  // Sweeps of a run unless limited.
  static constexpr int max_sweeps = 50;
  // At most this many sweeps per run (fewer once the ranges settle); every
  // sweep keeps all such points, so stopping early stays sound.
  void limit_sweeps(int sweeps) { sweep_limit_ = sweeps; }

 private:
  class clock_watch;
  bool forward(std::vector<interval>& r, clock_watch& clock) const;
  bool backward(std::vector<interval>& r, clock_watch& clock) const;
  bool project(const expression_node& node, std::vector<interval>& r) const;
  // suffix_[j] = term(j) combined with every later term (unit past the
  // last), so that an n-ary node narrows all its children in O(n).
  template <class Term, class Combine>
  const std::vector<interval>& suffixes(std::size_t k, Term term, const interval& unit, Combine combine) const;

  const model& m_;
  std::vector<unsigned> order_;
  int sweep_limit_ = max_sweeps;
  mutable std::vector<interval> suffix_;  // scratch of one projection
};

}  // namespace zeph
