/*
 * Sorts node kinds and nodes into those an evaluator can compute and those it cannot, from one
 * table of labels and one of child counts. Each table serves both a question that returns a bool
 * and a check that throws, so the two cannot disagree. Parameters have only the question form.
 */
#include "api/evaluators/kind_checks.hpp"

#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"

namespace zeph {
namespace {

// Returns the text for the error message, or null when the kind is implemented, so a label added
// here also makes kind_is_supported false. Built-in kinds are numbered downward: a group's FIRST
// is its largest number and its LAST the smallest, hence the reversed look of the range tests.
char const* unimplemented_label(int kind) {
  if (kind == EXPRINFO_GHOST) return "node without function";
  if (kind == EXPRINFO_POLY) return "POLY";
  if (kind == EXPRINFO_QUAD) return "QUAD";
  if (kind <= EXPRINFO_COMPLEX_STUFF_FIRST && kind >= EXPRINFO_COMPLEX_STUFF_LAST)
    return "Complex Operations";
  if (kind <= EXPRINFO_SPLINE_STUFF_FIRST && kind >= EXPRINFO_SPLINE_STUFF_LAST)
    return "Table Operations";
  if (kind == EXPRINFO_HISTOGRAM) return "HISTOGRAM";
  if (kind == EXPRINFO_EXPECTATION) return "EXPECTATION";
  if (kind == EXPRINFO_INTEGRAL) return "INTEGRAL";
  if (kind <= EXPRINFO_MATRIX_STUFF_FIRST && kind >= EXPRINFO_MATRIX_STUFF_LAST)
    return "Matrix Operations";
  if (kind <= EXPRINFO_FEM_STUFF_FIRST && kind >= EXPRINFO_FEM_STUFF_LAST)
    return "Const Matrix Operations";
  return nullptr;
}

// Required number of children, or -1 when any number will do.
int fixed_arity(int kind) {
  switch (kind) {
    case EXPRINFO_RECIPROCAL: case EXPRINFO_SQUARE: case EXPRINFO_SQRT:
    case EXPRINFO_ABS: case EXPRINFO_IPOW: case EXPRINFO_EXP: case EXPRINFO_LOG:
    case EXPRINFO_SIN: case EXPRINFO_COS: case EXPRINFO_GAUSS: case EXPRINFO_NOT:
    case EXPRINFO_XEXP: case EXPRINFO_SINHSQRT:
      return 1;
    case EXPRINFO_POW: case EXPRINFO_ATAN2: case EXPRINFO_IMPLIES:
    case EXPRINFO_NEIGHBOR:
      return 2;
    case EXPRINFO_IF: case EXPRINFO_ASQR:
      return 3;
    // DIV and SCPROD land here too; arity_fits holds their conditions.
    default:
      return -1;
  }
}

}  // namespace

bool kind_is_supported(int kind) {
  return kind >= EXPRINFO_LAST_BUILTIN && unimplemented_label(kind) == nullptr;
}

void reject_unsupported_kind(std::string const& prefix, int kind) {
  // Tested before the labels, as a number below the table has none and would otherwise pass.
  if (kind < EXPRINFO_LAST_BUILTIN)
    throw api_exception(api_programming_error,
                        prefix + "unknown function type " + convert_to_str(kind));
  if (char const* label = unimplemented_label(kind))
    throw nyi_exception(prefix + label);
}

bool arity_fits(expression_node const& n) {
  const int want = fixed_arity(n.function_type);
  // DIV needs two children or more, and SCPROD an even number: 4 fit, 3 do not, and 0 pass.
  return !((want >= 0 && n.n_children != static_cast<unsigned>(want)) ||
           (n.function_type == EXPRINFO_DIV && n.n_children < 2) ||
           (n.function_type == EXPRINFO_SCPROD && n.n_children % 2 != 0));
}

bool parameters_fit(expression_node const& n) {
  // Combining reads coeffs[k] for child k, so three children with two coefficients do not fit;
  // surplus coefficients do no harm.
  if (n.coeffs.size() < n.n_children) return false;
  basic_alltype const& p = n.params;
  switch (n.function_type) {
    case EXPRINFO_CONSTANT: case EXPRINFO_SUM: case EXPRINFO_PROD: case EXPRINFO_MAX:
    case EXPRINFO_MIN: case EXPRINFO_DIV: case EXPRINFO_NORM: case EXPRINFO_RECIPROCAL:
    case EXPRINFO_SQUARE: case EXPRINFO_SQRT: case EXPRINFO_ABS: case EXPRINFO_EXP:
    case EXPRINFO_LOG: case EXPRINFO_SIN: case EXPRINFO_COS: case EXPRINFO_POW:
      return p.kind() == alltype_double;
    case EXPRINFO_VARIABLE: case EXPRINFO_IPOW:
      // The int reading also takes an unsigned that fits.
      try {
        return n.function_type == EXPRINFO_IPOW || p.nn() >= 0;
      } catch (api_exception const&) {
        return false;
      }
    case EXPRINFO_MONOME:
      // An exception from reading the exponents becomes a plain no, so that asking about a node
      // never throws here.
      try {
        return p.n().size() >= n.n_children;
      } catch (api_exception const&) {
        return false;
      }
    case EXPRINFO_GAUSS:
      return p.kind() == alltype_double_vector && p.d().size() >= 2;
    default:
      // For the remaining kinds only the coefficient count has been tested, not their parameters.
      return true;
  }
}

void check_arity(std::string const& prefix, expression_node const& n) {
  if (!arity_fits(n))
    throw api_exception(api_data_error,
                        prefix + "wrong number of children (" +
                            convert_to_str(static_cast<int>(n.n_children)) +
                            ") for function type " + convert_to_str(n.function_type));
}

}  // namespace zeph
