#pragma once
// How the splitter's graph walks refuse node kinds they have no rule for.
// The texts are the ones users and scripts have always seen, spellings
// included.

namespace zeph_im {

// Throws for a node kind without a rule: nyi_exception for a user-defined or
// an unsupported built-in kind, inference_engine_exception for a kind below
// the known range.
[[noreturn]] void reject_node_kind(int function_type);

}  // namespace zeph_im
