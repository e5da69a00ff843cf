#pragma once
// Algebraic classes of expression-graph nodes, read off the node kinds: the
// structure and convexity engines describe a problem by them.

#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

// Ordered from the simplest: a sum, product or power of classes never falls
// below the largest class among its operands.
enum class algebraic_class { constant, linear, quadratic, polynomial, rational, other };

// The class of every node of the model, by node number. Polynomials are
// those built from sums, products, squares, monomials and non-negative
// integer powers; a quotient or negative power of them is rational;
// everything else over a variable (roots, transcendental and non-smooth
// functions, conditionals, tables) is other. A node over constants alone is
// constant.
std::vector<algebraic_class> algebraic_classes(const model& m);

// The constraints whose node is a single variable (possibly scaled and
// shifted): bounds rather than rows of the problem.
bool is_variable_bound(const expression_node& n);

}  // namespace zeph
