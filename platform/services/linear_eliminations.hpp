#pragma once
// Rows derived from pairs of linear equality rows by eliminating a variable
// they share that has an unbounded range.
//
// The projection of a single row onto a variable needs the other variables
// of that row bounded, so two rows that share free variables bound none of
// them however often they are swept (x3 + x5 + t = 0 and x3 + x5 - t + u = 0
// with x3, x5 free). The combination of the two that cancels a shared free
// variable (here 2t - u = 0) can hold only other variables, and once those
// are bounded it bounds them against each other. Every such combination
// holds wherever both rows do, so narrowing by it keeps every feasible point.

#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

class linear_eliminations {
 public:
  // The rows among roots that are sums of variables (EXPRINFO_SUM over
  // variable nodes) with a single allowed value are paired.
  linear_eliminations(model const& m, std::vector<model::walker> const& roots);

  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }

  // Narrows the variables' ranges (ranges: one per node, by node number; a
  // root's range is the set of values allowed to it) by every derived row.
  // The variable nodes whose range shrank noticeably are appended to
  // changed. False when a derived row cannot hold on the box.
  bool narrow(std::vector<interval>& ranges, std::vector<unsigned>& changed) const;

 private:
  struct term {
    unsigned node;
    interval coeff;  // encloses the exact coefficient
  };
  // first_factor * (row first - its constant) - second_factor * (row second
  // - its constant) = sum of terms. The factors are scaled by a power of two
  // that makes the largest coefficient about 1: rows read with integer
  // coefficients (1e7 x - 1e7 y + ...) would otherwise overflow at values
  // that double ranges still hold.
  struct derived_row {
    unsigned first, second;
    double first_constant, second_constant;
    interval first_factor, second_factor;
    std::vector<term> terms;
  };
  std::vector<derived_row> rows_;
};

}  // namespace zeph
