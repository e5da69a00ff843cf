#pragma once
// The node kinds the forward interval gradient has no rule for.

#include "platform/core/expression_node.hpp"

namespace zeph {

// Returns when the forward gradient can compute the node's kind; raises
// not-implemented (or a programming error for kinds outside its table)
// otherwise. User kinds pass only with their own gradient callback.
void refuse_for_forward_gradient(expression_node const& n);

}  // namespace zeph
