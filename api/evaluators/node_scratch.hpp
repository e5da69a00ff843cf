#pragma once
// Working storage of one node visit. Every child is walked with a copy of the
// evaluator, but a child never needs its parent's scratch (its own visit
// starts afresh), so the list of terms is not copied: a visit owns its list,
// and it is released with the visit however the visit ends.

#include <vector>

#include "platform/core/interval.hpp"

namespace zeph {

struct node_scratch {
  interval term;          // pending factor or first argument of the node
  interval factor;        // a coefficient-like interval kept for a later child
  unsigned index = 0;     // the child that currently decides the node
  int branch = 0;         // which branches of a conditional are live
  std::vector<interval> terms;  // the terms of all earlier children

  node_scratch() = default;
  node_scratch(node_scratch const& o)
      : term(o.term), factor(o.factor), index(o.index), branch(o.branch) {}
  node_scratch& operator=(node_scratch const& o) {
    term = o.term;
    factor = o.factor;
    index = o.index;
    branch = o.branch;
    terms.clear();
    return *this;
  }
};

}  // namespace zeph
