#pragma once
// A problem neither program finishes: the tests of how a run ends use it
// where a search must still be running when its end comes.

#include <sstream>
#include <string>

namespace zeph_test {

// Twelve oscillating, coupled variables: neither program ends its search
// within minutes.
inline std::string slow_problem() {
  int const n = 12;
  std::ostringstream text;
  text << "Variables ";
  for (int i = 0; i < n; ++i) text << 'x' << i << ',';
  text << "objvar;\nEquations e1;\ne1.. - (";
  for (int i = 0; i < n; ++i)
    text << (i ? " + " : "") << "sqr(x" << i << ") - 10*cos(6.283185307179586*x" << i << ") + sin(x" << i << "*x"
         << (i + 1) % n << ")";
  text << ") + objvar =E= 0;\n";
  for (int i = 0; i < n; ++i) text << 'x' << i << ".lo = -5.12; x" << i << ".up = 5.12;\n";
  text << "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  return text.str();
}

}  // namespace zeph_test
