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

}  // namespace zeph
