#pragma once
// What the first forward pass of the last complete run found at each node.
//
// That pass is a function of the ranges the run starts from, taken node by
// node in the tape's order: a node leaves it with its range (within its
// declared bounds) intersected with the enclosure of its function over the
// ranges its operands left with. So a node that comes in with the same range
// as in the last such pass, and whose operands all left as they did then,
// leaves as it did then, and its enclosure need not be computed again. Box
// after box of a search differs in a few variables, so most of the graph
// leaves the first pass of a run as it left the last one's.

#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/same_bounds.hpp"

namespace zeph {

class first_pass_memo {
 public:
  // Begins a pass over a tape of `places` nodes out of n; the records are
  // read only when the last pass was complete and over as many.
  void start(std::size_t places, std::size_t n) {
    reading_ = complete_ && entries_.size() == places && moved_.size() == n;
    complete_ = false;
    if (entries_.size() != places) entries_.assign(places, entry{});
    if (moved_.size() != n) moved_.assign(n, 1);
  }
  // Whether the node at place t of the tape, coming in with range in
  // (within its bounds), leaves as recorded: then out(t) is its range and
  // exact(t) whether that range is exactly the enclosure. kids are its
  // operands' numbers, recorded earlier in this pass.
  bool holds(std::size_t t, const interval& in, std::span<const unsigned> kids) const {
    const entry& e = entries_[t];
    if (!reading_ || !e.enclosed || !same_bounds(in, e.in)) return false;
    for (unsigned c : kids)
      if (moved_[c] != 0) return false;
    return true;
  }
  const interval& out(std::size_t t) const { return entries_[t].out; }
  bool exact(std::size_t t) const { return entries_[t].exact; }
  // Node k at place t came in with in and left with out, which is the
  // enclosure of its function over its operands (exactly, or not)
  // intersected in.
  void enclosed(std::size_t t, unsigned k, const interval& in, const interval& out, bool exact) {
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
  void kept(unsigned k) { moved_[k] = 0; }
  // The pass went over every node of the tape: what it recorded holds for
  // the next one. A pass cut short leaves nodes whose records no longer fit
  // their operands', so the next pass computes every enclosure.
  void finish() { complete_ = true; }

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
};

}  // namespace zeph
