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
  // Begins a pass over ranges of n nodes; the records are read only when
  // the last pass was complete and over as many nodes.
  void start(std::size_t n) {
    reading_ = complete_ && entries_.size() == n;
    complete_ = false;
    if (entries_.size() != n) entries_.assign(n, entry{});
  }
  // Whether node k, coming in with range in (within its bounds), leaves as
  // recorded: then out(k) is its range and exact(k) whether that range is
  // exactly the enclosure. kids are its operands, recorded earlier in this
  // pass.
  bool holds(unsigned k, const interval& in, std::span<const unsigned> kids) const {
    const entry& e = entries_[k];
    if (!reading_ || !e.enclosed || !same_bounds(in, e.in)) return false;
    for (unsigned c : kids)
      if (entries_[c].moved) return false;
    return true;
  }
  const interval& out(unsigned k) const { return entries_[k].out; }
  bool exact(unsigned k) const { return entries_[k].exact; }
  // Node k came in with in and left with out, which is the enclosure of its
  // function over its operands (exactly, or not) intersected in.
  void enclosed(unsigned k, const interval& in, const interval& out, bool exact) {
    entry& e = write(k, out);
    e.in = in;
    e.enclosed = true;
    e.exact = exact;
  }
  // Node k left with out, its enclosure not computed (a variable, a node
  // whose enclosure the pass skipped, a kind read from other nodes than its
  // operands): it can only be recorded for its parents.
  void passed(unsigned k, const interval& out) { write(k, out).enclosed = false; }
  // The pass went over every node of the tape: what it recorded holds for
  // the next one. A pass cut short leaves nodes whose records no longer fit
  // their operands', so the next pass computes every enclosure.
  void finish() { complete_ = true; }

 private:
  struct entry {
    interval in, out;
    bool enclosed = false;  // in and exact are known
    bool exact = false;
    bool moved = true;  // out differs from the last pass's
  };
  entry& write(unsigned k, const interval& out) {
    entry& e = entries_[k];
    e.moved = !same_bounds(out, e.out);
    e.out = out;
    return e;
  }
  std::vector<entry> entries_;
  bool complete_ = false;
  bool reading_ = false;
};

}  // namespace zeph
