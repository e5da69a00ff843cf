#pragma once
// Checks every evaluator makes before it combines a node's children: kinds it
// cannot compute are refused with a clear error instead of yielding a value
// that encloses nothing.

#include <string>

#include "platform/core/expression_node.hpp"

namespace zeph {

// Raises nyi_exception "<prefix><label>" for the built-in kinds that are not
// implemented (POLY, QUAD, complex, table, HISTOGRAM, EXPECTATION, INTEGRAL,
// matrix and constant-matrix operations) and for kind 0, which carries no
// function; raises api_exception type 2 "<prefix>unknown function type <k>"
// for a kind below the table. Other kinds pass.
void reject_unsupported_kind(std::string const& prefix, int kind);

// Raises api_exception (data error) when a kind of fixed arity has another
// number of children, so that no evaluator reads a child that is missing.
void check_arity(std::string const& prefix, expression_node const& n);

// The same two checks as questions, for code that decides once, before any
// walk, whether a graph holds only nodes an evaluator can compute.
bool kind_is_supported(int kind);
bool arity_fits(expression_node const& n);

// True when the node carries what its arithmetic reads: a coefficient per
// child, and parameters of the type its kind takes (a double for the kinds
// of the form f(c x + nd) and for the folds that start from nd, an int for
// variables and integer powers, an exponent per factor of a monomial, two
// numbers for a Gauss bump). A node without them fails in the middle of a
// walk; an order decided in advance must not contain it.
bool parameters_fit(expression_node const& n);

}  // namespace zeph
