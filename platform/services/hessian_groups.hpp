#pragma once
// How to read a sparse symmetric Hessian from few Hessian-vector products:
// the variables are star-coloured over the Hessian's pattern, one product
// is taken per colour (with the sum of that colour's unit vectors), and
// every pattern entry is read off one row of one product.

#include <cstddef>
#include <vector>

namespace zeph {

class hessian_groups {
 public:
  // The lower-triangle pattern entries (rows[t] >= cols[t]) of an n x n
  // symmetric matrix.
  hessian_groups(unsigned n, std::vector<unsigned> const& rows, std::vector<unsigned> const& cols);
  // No variables, no entries.
  hessian_groups() = default;

  // The variables of each colour; one product per group.
  std::vector<std::vector<unsigned>> const& groups() const { return groups_; }
  // Entry t equals row read_row(t) of the product of group group_of(t).
  unsigned group_of(std::size_t t) const { return group_[t]; }
  unsigned read_row(std::size_t t) const { return row_[t]; }

 private:
  std::vector<std::vector<unsigned>> groups_;
  std::vector<unsigned> group_, row_;
};

}  // namespace zeph
