#pragma once
// Expansion of graph nodes of degree at most two into explicit quadratic
// polynomials, so that their constant Hessian can be examined.

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

struct quadratic_polynomial {
  double constant = 0.0;
  std::map<unsigned, double> linear;                          // variable -> coefficient
  std::map<std::pair<unsigned, unsigned>, double> quadratic;  // (i <= j) -> coefficient of x_i x_j

  quadratic_polynomial& add(const quadratic_polynomial& p, double scale);
  // The product, or none when it would exceed degree two.
  std::optional<quadratic_polynomial> times(const quadratic_polynomial& p) const;
  bool has_quadratic_terms() const;
};

// Every node's expansion, by node number; none for nodes that are not
// polynomials of degree <= 2 or whose kind the expansion does not read.
std::vector<std::optional<quadratic_polynomial>> quadratic_expansions(const model& m);

// Sign of the (constant) Hessian of p: 1 positive semidefinite, -1 negative
// semidefinite, 0 indefinite or too large to decide, 2 zero.
int hessian_definiteness(const quadratic_polynomial& p);

}  // namespace zeph
