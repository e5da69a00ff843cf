/*
 * Sorts a node into supported or refused by its kind code and, for divisions, its child count. The
 * two lookup helpers only map a code to text; refuse_for_hessian alone prints and throws. Its
 * tests run in a fixed order, codes beyond the table, non-smooth kinds, kinds without rules, long
 * divisions, and the first match ends the call with an exception. A node that passes them all
 * makes the function return silently, which callers read as supported.
 */
#include "api/evaluators/ihess_forward_refusals.hpp"

#include <iostream>
#include <string>

#include "api/exceptions.hpp"

namespace zeph {
namespace {

std::string const who = "ihessForwardEvaluator";

// What the error stream shows, and the name in the exception's message.
struct refusal {
  char const* line = nullptr;
  char const* name = nullptr;
};

// Looks the kind up first by exact code, then by sign and family range. A result whose line is
// null means that nothing here refuses the kind.
refusal unimplemented(int kind) {
  // Built-in codes count downwards, so a family's first code is its largest. With first = -10 and
  // last = -20, a kind of -15 is inside and -21 is not.
  auto in = [kind](int first, int last) { return kind <= first && kind >= last; };
  switch (kind) {
    case EXPRINFO_MONOME: return {"Polynomes NYI", "EXPRINFO_QUAD"};
    case EXPRINFO_SCPROD: return {"SCPROD", "EXPRINFO_SCPROD"};
    case EXPRINFO_NORM: return {"NORM", "EXPRINFO_NORM"};
    case EXPRINFO_POLY: return {"POLY", "EXPRINFO_POLY"};
    case EXPRINFO_LIN:
    case EXPRINFO_QUAD: return {"QUAD", "EXPRINFO_QUAD"};
    case EXPRINFO_IN: return {"IN", "EXPRINFO_IN"};
    case EXPRINFO_IF: return {"IF", "EXPRINFO_IF"};
    case EXPRINFO_AND: return {"AND", "EXPRINFO_AND"};
    case EXPRINFO_OR: return {"OR", "EXPRINFO_OR"};
    case EXPRINFO_NOT: return {"NOT", "EXPRINFO_NOT"};
    case EXPRINFO_IMPLIES: return {"IMPLIES", "EXPRINFO_IMPLIES"};
    case EXPRINFO_COUNT: return {"COUNT", "EXPRINFO_COUNT"};
    case EXPRINFO_ALLDIFF: return {"ALLDIFF", "EXPRINFO_ALLDIFF"};
    case EXPRINFO_HISTOGRAM: return {"HISTOGRAM", "EXPRINFO_HISTOGRAM"};
    case EXPRINFO_LEVEL: return {"LEVEL", "EXPRINFO_LEVEL"};
    case EXPRINFO_NEIGHBOR: return {"NEIGHBOR", "EXPRINFO_NEIGHBOR"};
    case EXPRINFO_NOGOOD: return {"NOGOOD", "EXPRINFO_NOGOOD"};
    case EXPRINFO_EXPECTATION: return {"EXPECTATION", "EXPRINFO_EXPECTATION"};
    case EXPRINFO_INTEGRAL: return {"INTEGRAL", "EXPRINFO_INTEGRAL"};
    // A node without function and a user function have no Taylor rule
    // here; passing on whatever value the evaluator held would enclose
    // nothing.
    case EXPRINFO_GHOST: return {"node without function", "node without function"};
    default: break;
  }
  if (kind > 0) return {"user function", "user function"};
  if (in(EXPRINFO_COMPLEX_STUFF_FIRST, EXPRINFO_COMPLEX_STUFF_LAST))
    return {"COMPLEX_STUFF", "EXPRINFO_COMPLEX_STUFF"};
  if (in(EXPRINFO_SPLINE_STUFF_FIRST, EXPRINFO_SPLINE_STUFF_LAST))
    return {" SPLINE_STUFF", "EXPRINFO_SPLINE_STUFF"};
  if (in(EXPRINFO_MATRIX_STUFF_FIRST, EXPRINFO_MATRIX_STUFF_LAST))
    return {"MATRIX_STUFF", "EXPRINFO_MATRIX_STUFF"};
  if (in(EXPRINFO_FEM_STUFF_FIRST, EXPRINFO_FEM_STUFF_LAST))
    return {"FEM_STUFF", "EXPRINFO_FEM_STUFF"};
  return {};
}

// Null stands for a kind that is not in this group, so the caller can test and use the name in one
// step.
char const* non_smooth(int kind) {
  switch (kind) {
    case EXPRINFO_MAX: return "MAX";
    case EXPRINFO_MIN: return "MIN";
    case EXPRINFO_ABS: return "ABS";
    default: return nullptr;
  }
}

}  // namespace

void refuse_for_hessian(expression_node const& n, bool reported) {
  auto report = [reported](std::string const& line) {
    if (reported) std::cerr << who << ": " << line << '\n';
  };
  int const kind = n.function_type;
  // This test has to come before the lookups: they answer null for a code they do not know, and
  // such a node would then pass as supported.
  if (kind < EXPRINFO_LAST_BUILTIN) {
    report("unknown function type " + std::to_string(kind));
    throw api_exception(api_programming_error, "Programming error");
  }
  if (char const* name = non_smooth(kind)) {
    report(name);
    throw api_exception(api_strategy_error,
                        "Regularity error: " + who + ". EXPRINFO_" + name);
  }
  if (refusal r = unimplemented(kind); r.line != nullptr) {
    report(r.line);
    throw nyi_exception("NYI: " + who + ". " + r.name);
  }
  // The quotient rule here is written for nd x_0 / x_1; longer chains of
  // divisions are refused rather than differentiated wrongly.
  if (kind == EXPRINFO_DIV && n.n_children > 2) {
    report("DIV with more than two children");
    throw nyi_exception("NYI: " + who + ". EXPRINFO_DIV with more than two children");
  }
}

}  // namespace zeph
