#pragma once
// The node kinds the Hessian sweep cannot differentiate. Each refusal writes
// one line to the error stream and raises: a regularity error for the
// non-smooth kinds, not-implemented for the kinds without Taylor rules, a
// programming error for kinds outside the table.

#include "platform/core/expression_node.hpp"

namespace zeph {

// Returns when the forward Hessian sweep can evaluate the node's kind.
// Unless reported, the line on the error stream is left out, for callers that
// only ask whether the sweep could evaluate a graph.
void refuse_for_hessian(expression_node const& n, bool reported = true);

}  // namespace zeph
