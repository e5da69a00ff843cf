#pragma once
// What the end-to-end tests of quistor share: the option sets every problem
// runs under, and readers of what a run prints.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zeph_test {

// Each option alone and a few mixtures. No option may change what is
// certified, only how fast it tightens.
inline char const* const option_sets[] = {
    "",
    "-geval_mode 1",
    "-geval_mode 2",
    "-heval_mode 1",
    "-cent_form_order 2",
    "-cent_form_order 3",
    "+grad_hev_prod",
    "-cp 1",
    "-cp 2",
    "-cp 3",
    "-cp 4",
    "+locopt",
    "-grad_hev_prod -locopt -geval_mode 0 -heval_mode 0 -cent_form_order 1 -cp 0",
    "-geval_mode 1 -heval_mode 1 -cent_form_order 3 +grad_hev_prod -cp 4 +locopt",
    "-geval_mode 2 -cent_form_order 2 -cp 3",
    "-geval_mode 1 +grad_hev_prod -cp 2 +locopt",
    "-heval_mode 1 -cent_form_order 3 -cp 1 +grad_hev_prod",
};

// A problem file of tests/quistor/problems with what is known of it.
struct known_problem {
  char const* name;
  // The global optimum in the model's sense (an infimum where none is
  // attained); NaN for an infeasible problem.
  double optimum;
};

inline void PrintTo(known_problem const& p, std::ostream* os) { *os << p.name; }

inline std::vector<std::string> words(std::string const& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// a <= b, where a value known to about ten digits may sit a rounding step
// outside a bound printed with ten digits rounded outward.
inline bool at_most(double a, double b) { return a <= b || a <= b + 1e-9 * std::max(1.0, std::fabs(b)); }

// Empty when the certified bound of the report in out holds value (in the
// model's sense); otherwise what is wrong.
inline std::string certified_bound_misses(std::string const& out, double value) {
  std::smatch m;
  if (std::regex_search(out, m, std::regex("Global (minimum|maximum): certified enclosure \\[([^,]+), ([^\\]]+)\\]"))) {
    if (at_most(std::stod(m[2]), value) && at_most(value, std::stod(m[3]))) return "";
  } else if (std::regex_search(out, m, std::regex("Global minimum: certified lower bound (\\S+);"))) {
    if (at_most(std::stod(m[1]), value)) return "";
  } else if (std::regex_search(out, m, std::regex("Global maximum: certified upper bound (\\S+);"))) {
    if (at_most(value, std::stod(m[1]))) return "";
  } else {
    return "no certified bound in:\n" + out;
  }
  return m.str(0) + " misses " + std::to_string(value);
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
