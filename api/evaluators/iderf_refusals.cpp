/*
 * Decides, before a node is computed, whether the forward gradient has a rule for it, and raises
 * an exception if not. User kinds, which have positive numbers, are judged by their callback
 * alone; built-in kinds go through a range test, a table of named refusals, a shared kind check
 * and at last an arity check.
 */
#include "api/evaluators/iderf_refusals.hpp"

#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/kind_checks.hpp"
#include "api/evaluators/user_callbacks.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"

namespace zeph {
namespace {

std::string const prefix = "iderf_evaluator: ";

// Gives the name used in the error text, or null for a kind this table does not refuse; null
// therefore means that the later checks decide.
char const* unsupported_name(int kind) {
  switch (kind) {
    case EXPRINFO_MAX: return "MAX";
    case EXPRINFO_MIN: return "MIN";
    case EXPRINFO_MONOME: return "MONOME";
    case EXPRINFO_SCPROD: return "SCPROD";
    case EXPRINFO_NORM: return "NORM";
    case EXPRINFO_ABS: return "ABS";
    case EXPRINFO_POW: return "POW";
    case EXPRINFO_ATAN2: return "ATAN2";
    case EXPRINFO_IN: return "IN";
    case EXPRINFO_IF: return "IF";
    case EXPRINFO_AND: return "AND";
    case EXPRINFO_OR: return "OR";
    case EXPRINFO_NOT: return "NOT";
    case EXPRINFO_IMPLIES: return "IMPLIES";
    case EXPRINFO_COUNT: return "COUNT";
    case EXPRINFO_ALLDIFF: return "ALLDIFF";
    case EXPRINFO_LEVEL: return "LEVEL";
    case EXPRINFO_NEIGHBOR: return "NEIGHBOR";
    case EXPRINFO_NOGOOD: return "NOGOOD";
    default: return nullptr;
  }
}

}  // namespace

void refuse_for_forward_gradient(expression_node const& n) {
  int const kind = n.function_type;
  if (kind > 0) {
    if (user_callback_for<iderf_eval_callback>(n, iderf_eval_slot) == nullptr)
      throw nyi_exception("No user defined evaluators for forward interval derivatives");
    // A user kind skips the arity check, since its callback takes the box and not the children's
    // results.
    return;
  }
  // The special kinds below the constant-matrix range have no gradient rule.
  if (kind < EXPRINFO_FEM_STUFF_LAST)
    throw api_exception(api_programming_error,
                        prefix + "unknown function type " + convert_to_str(kind));
  if (char const* name = unsupported_name(kind)) throw nyi_exception(prefix + name);
  reject_unsupported_kind(prefix, kind);
  check_arity(prefix, n);
}

}  // namespace zeph
