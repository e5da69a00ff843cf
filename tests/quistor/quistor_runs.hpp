#pragma once
// What the robustness tests and the large-problem benchmark add to the shared
// end-to-end helpers: a one-line verdict on a certified bound, and a large
// generated problem.

#include <sstream>
#include <string>

#include "tests/quistor/option_sets.hpp"
#include "tests/quistor/quistor_report.hpp"

namespace zeph_test {

// Empty when the certified bound of the report in out holds value (in the
// model's sense); otherwise what is wrong.
inline std::string certified_bound_misses(std::string const& out, double value) {
  certified_bounds const b = read_certified_bounds(out);
  if (!b.found) return "no certified bound in:\n" + out;
  if (at_most(b.lo, value) && at_most(value, b.hi)) return "";
  std::ostringstream why;
  why << "[" << b.lo << ", " << b.hi << "] misses " << value;
  return why.str();
}

// A problem file of n variables in [-1, 1] with the separable objective
// sum (x_i - 0.5)^2: its Hessian has n non-zeros.
inline std::string separable_problem(int n) {
  std::ostringstream text;
  text << "Variables ";
  for (int i = 0; i < n; ++i) text << 'x' << i << ',';
  text << "objvar;\nEquations e1;\ne1.. - (";
  for (int i = 0; i < n; ++i) text << (i ? " + " : "") << "sqr(x" << i << " - 0.5)";
  text << ") + objvar =E= 0;\n";
  for (int i = 0; i < n; ++i) text << 'x' << i << ".lo = -1; x" << i << ".up = 1;\n";
  text << "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  return text.str();
}

}  // namespace zeph_test
