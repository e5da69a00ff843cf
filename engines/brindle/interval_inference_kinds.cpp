/*
 * Turns a node kind that a graph walk cannot handle into an exception. reject_node_kind sorts out
 * positive kinds first, then asks unsupported_kind_text for a message, and treats a missing
 * message as an unknown kind. Both count_eval::calculate and generate_marks end here for kinds
 * they do not cover.
 */
#include "engines/brindle/interval_inference_kinds.hpp"

#include <string>

#include "api/exceptions.hpp"
#include "platform/core/expression_kinds.hpp"

namespace zeph_im {

using namespace zeph;  // the node kinds

namespace {

// Returns a string literal, so the caller owns nothing and the pointer stays valid; null means
// that no text exists for the kind.
char const* unsupported_kind_text(int f) {
  // Built-in kinds are numbered downwards, so FIRST is the upper limit of a block and LAST the
  // lower one, both included. If a block ran from -100 to -120, then -110 would match and -121
  // would not. The four block tests come before the switch, so a kind inside a block gets the
  // block's text.
  if (f <= EXPRINFO_COMPLEX_STUFF_FIRST && f >= EXPRINFO_COMPLEX_STUFF_LAST)
    return "interval_inference: Complex Operations FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
  if (f <= EXPRINFO_SPLINE_STUFF_FIRST && f >= EXPRINFO_SPLINE_STUFF_LAST)
    return "interval_inference: TABLE OPERATIONS FUNCTION IS NOT SUPPORTED BY THE CURRENTVERSION";
  if (f <= EXPRINFO_MATRIX_STUFF_FIRST && f >= EXPRINFO_MATRIX_STUFF_LAST)
    return "interval_inference: Matrix Operations FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
  if (f <= EXPRINFO_FEM_STUFF_FIRST && f >= EXPRINFO_FEM_STUFF_LAST)
    return "interval_inference: Const Matrix Operations FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
  switch (f) {
    // MONOME, GAUSS and POLY have a counting rule in count_eval but are refused by generate_marks,
    // so their texts are still needed. A kind that gains a rule in one walk must keep its text
    // here as long as the other walk refuses it.
    case EXPRINFO_MONOME: return "interval_inference: MONOME FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_SCPROD: return "interval_inference: SCPROD FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_NORM: return "interval_inference: NORM FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_GAUSS: return "interval_inference: GAUSS FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_POLY: return "interval_inference: POLY FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_LIN: return "interval_inference: LIN FUNCTION IF NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_QUAD: return "interval_inference: QUAD FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_IN: return "interval_inference: in FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_IF: return "interval_inference: if FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_AND: return "interval_inference: and FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_OR: return "interval_inference: or FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_NOT: return "interval_inference: not FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_IMPLIES: return "interval_inference: implies FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_COUNT: return "interval_inference: count FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_ALLDIFF: return "interval_inference: ALLDIFF FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_HISTOGRAM: return "interval_inference: HISTOGRAM FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION";
    case EXPRINFO_LEVEL: return "interval_inference: Level FUNCTION IS NOT SUPPORTED BY THE CURRENT VERSION";
    case EXPRINFO_NEIGHBOR: return "interval_inference: NEIGHBOR FUNCTION IS NOT SUPPORTED BY THE CURRENT VERSION";
    case EXPRINFO_NOGOOD: return "interval_inference: NOGOOD FUNCTION IS NOT SUPPORTED BY THE CURRENT VERSION";
    case EXPRINFO_EXPECTATION: return "interval_inference: EXPECTATION FUNCTION IS NOT SUPPORTED BY THE CURRENT VERSION";
    case EXPRINFO_INTEGRAL: return "interval_inference: INTEGRAL FUNCTION IS NOT SUPPORTED BY THE CURRENT VERSION";
    default: return nullptr;
  }
}

}  // namespace

// Every path throws, and count_eval::calculate relies on that: its default case has no return
// value after this call.
void reject_node_kind(int f) {
  if (f > 0) throw zeph::nyi_exception("interval_inference: User defined functions");
  if (char const* text = unsupported_kind_text(f)) throw zeph::nyi_exception(text);
  // The number goes into the message because no text names this kind.
  throw zeph::inference_engine_exception("interval_inference: unknown function type " + std::to_string(f));
}

}  // namespace zeph_im
