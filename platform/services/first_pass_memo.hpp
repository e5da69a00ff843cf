#pragma once
// What the first forward pass of the last run on a new box found at each
// node.
//
// That pass is a function of the ranges the run starts from, taken node by
// node in the tape's order: a node leaves it with its range intersected with
// its declared bounds and with the enclosure of its function over the
// ranges its operands left with. So a node that comes in with the same range
// as in the last such pass, and whose operands all left as they did then,
// leaves as it did then, and its enclosure need not be computed again. Box
// after box of a search differs in a few variables, so most of the graph
// leaves the first pass of a run as it left the last one's.
//
// A record holds the node's function and declared bounds as they were: like
// every kept walk and the kept propagation that owns the records, it takes
// them to change only with the model's graph version, on which a new
// propagation (and new records) is made.

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/same_bounds.hpp"

namespace zeph {

class first_pass_memo {
 public:
  // Whether the next pass on a new box should go through the records. On a
  // small model the boxes of a search differ in most variables and few
  // records hold: after four passes in a row that read the records and
  // took fewer than a quarter of their enclosures from them, the next
  // passes enclose every node without them, one, then two, four, up to 64
  // after each further such pass, before they are tried again. The records
  // stay as the last pass through them left them, so they fit whenever
  // they are read.
  bool due() {
    if (skip_ == 0) return true;
    --skip_;
    return false;
  }
  // Begins a pass over a tape of `places` nodes out of n; the records are
  // read only when the last pass was complete and over as many.
  void start(std::size_t places, std::size_t n) {
    reading_ = complete_ && entries_.size() == places && moved_.size() == n;
    complete_ = false;
    reused_ = computed_ = 0;
    if (entries_.size() != places) entries_.assign(places, entry{});
    if (moved_.size() != n) moved_.assign(n, 1);
  }
  // Whether the node at place t of the tape, coming in with range in,
  // leaves as recorded: then out(t) is its range and exact(t) whether that
  // range is exactly the enclosure. kids are its operands' numbers,
  // recorded earlier in this pass.
  bool holds(std::size_t t, const interval& in, std::span<const unsigned> kids) const {
    const entry& e = entries_[t];
    if (!reading_ || !e.enclosed || !same_bounds(in, e.in)) return false;
    for (unsigned c : kids)
      if (moved_[c] != 0) return false;
    return true;
  }
  const interval& out(std::size_t t) const { return entries_[t].out; }
  bool exact(std::size_t t) const { return entries_[t].exact; }
  // Node k at place t came in with in and left with out: in within the
  // node's bounds and the enclosure of its function over its operands
  // (exactly that enclosure, or not).
  void enclosed(std::size_t t, unsigned k, const interval& in, const interval& out, bool exact) {
    ++computed_;
    entry& e = write(t, k, out);
    e.in = in;
    e.enclosed = true;
    e.exact = exact;
  }
  // Node k at place t left with out, its enclosure not computed (a
  // variable, a node whose enclosure the pass skipped, a kind read from
  // other nodes than its operands): it can only be recorded for its parents.
  void passed(std::size_t t, unsigned k, const interval& out) { write(t, k, out).enclosed = false; }
  // The same for a node whose record holds (see holds).
  void kept(unsigned k) {
    ++reused_;
    moved_[k] = 0;
  }
  // The pass went over every node of the tape: what it recorded holds for
  // the next one. A pass cut short leaves nodes whose records no longer fit
  // their operands', so the next pass computes every enclosure.
  void finish() {
    complete_ = true;
    if (!reading_) return;
    if (4 * reused_ >= computed_) {
      poor_ = 0;
      back_off_ = 1;
    } else if (++poor_ >= poor_passes) {
      skip_ = back_off_;
      back_off_ = std::min<std::size_t>(2 * back_off_, 64);
    }
  }

 private:
  struct entry {
    interval in, out;
    bool enclosed = false;  // in and exact are known
    bool exact = false;
  };
  entry& write(std::size_t t, unsigned k, const interval& out) {
    entry& e = entries_[t];
    moved_[k] = same_bounds(out, e.out) ? 0 : 1;
    e.out = out;
    return e;
  }
  // By place in the tape; a large model's graph holds many nodes no sweep
  // reaches (the rows of its Karush-John system).
  std::vector<entry> entries_;
  // By node number: whether the node left this pass otherwise than the last.
  std::vector<char> moved_;
  bool complete_ = false;
  bool reading_ = false;
  // Enclosures of this pass taken from the records and computed, the
  // passes in a row that read few, and the passes on new boxes to make
  // without the records (see due).
  static constexpr int poor_passes = 4;
  std::size_t reused_ = 0, computed_ = 0;
  int poor_ = 0;
  std::size_t skip_ = 0, back_off_ = 1;
};

}  // namespace zeph
