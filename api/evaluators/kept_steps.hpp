#pragma once
// Which steps of a flat order (flat_order.hpp) a walk over a new box must
// compute again when the results of the last walk are kept. A step's result
// depends only on its inputs' results and, for a variable or a linear form,
// on the box; consecutive boxes a search asks about differ in a few
// variables (a split, an LP's narrowing of some), so a walk computes the few
// steps those reach and keeps the others' results, each the one a walk over
// the whole order gives.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "api/evaluators/flat_order.hpp"
#include "platform/core/interval.hpp"
#include "platform/core/inverted_index.hpp"

namespace zeph {

class kept_steps {
 public:
  kept_steps() = default;
  // For a usable order.
  explicit kept_steps(flat_order const& order);

  // Marks the steps a walk over box computes: every step when the last walk
  // did not end over a whole box of this size (there was none, or one was
  // cut short, leaving results that belong to no box); otherwise the steps
  // that read a range differing from the last box's (a linear form always),
  // and, as the walk takes them, their readers. True when every step is due.
  bool start(std::vector<interval> const& box);
  // The next step to compute, its readers marked; the number of steps when
  // none is left.
  std::size_t next_due();
  // The walk begun by start computed every step due: the results are box's.
  void finish(std::vector<interval> const& box);
  // The next walk computes every step.
  void forget() { box_walked_ = false; }

 private:
  void mark(std::size_t t) { due_[t / 64] |= std::uint64_t{1} << (t % 64); }
  void mark_all();

  std::size_t steps_ = 0;
  // The steps to compute, a bit each (ascending within a word), and the
  // first word that may still hold one: the walk finds the few steps a
  // change reaches without looking at each of the model's thousands.
  std::vector<std::uint64_t> due_;
  std::size_t due_word_ = 0;
  // Who reads each step's result: steps all later in the order.
  inverted_index readers_;
  // The steps of linear forms, which read the box directly, and the steps of
  // variables with their variable numbers.
  std::vector<unsigned> in_place_;
  std::vector<std::pair<unsigned, std::size_t>> variables_;
  std::vector<interval> box_;
  bool box_walked_ = false;
};

}  // namespace zeph
