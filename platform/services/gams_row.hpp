#pragma once

#include <unordered_map>

#include "platform/core/interval.hpp"
#include "platform/services/gams_affine.hpp"
#include "platform/services/gams_ast.hpp"

namespace zeph::gams {

// A row `lhs rel rhs` of a problem file as a constraint: body and range.
//
// Decimal data that are no doubles are nodes over exact doubles. In an
// inequality (and an `=N=` row) those over constants alone leave the body,
// and a decimal coefficient of a variable with finite bounds becomes its
// nearest double: the range widens by the enclosures of what was moved, so
// the row keeps every point the decimal row has and stays linear where the
// decimal row is. An equality keeps its point range, and with it its
// constant nodes, so that it is still proved as an equality.
class row_builder {
 public:
  explicit row_builder(affine_algebra& alg) : alg_(alg) {}

  struct row {
    model::walker body;
    interval range;
  };
  row build(affine lhs, affine rhs, relation rel);

 private:
  // Removes the terms described above from a and returns the enclosure of
  // their sum.
  interval take_constant_parts(affine& a);
  bool over_constants(const expression_node& n);

  affine_algebra& alg_;
  std::unordered_map<const expression_node*, bool> over_constants_;
};

}  // namespace zeph::gams
