#pragma once
// Running the quistor program and reading what it printed: the certified
// bounds of the global optimum and the best point, for the end-to-end tests.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_process.hpp"

namespace zeph_test {

// A problem file of a table of end-to-end cases and its optimum in the
// problem's own sense (an infimum where it is not attained); NaN where it
// has none, which the table says (infeasible or unbounded).
struct known_problem {
  char const* name;
  double optimum;
};

inline void PrintTo(known_problem const& p, std::ostream* os) { *os << p.name; }

// The words of an option text, as separate arguments.
inline std::vector<std::string> words(std::string const& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// quistor on one problem file, with a time limit and the options of an
// option text.
inline process_result run_quistor(std::string const& options, int seconds, std::string const& path) {
  std::vector<std::string> args{"-t", std::to_string(seconds)};
  for (std::string const& w : words(options)) args.push_back(w);
  args.push_back(path);
  return run_process(ZEPH_BINARY_DIR "/quistor/quistor", args);
}

// A known value, known to about ten digits, may sit a rounding step outside
// a bound printed with ten digits rounded outward.
inline bool at_most(double a, double b) { return a <= b || a <= b + 1e-9 * std::max(1.0, std::fabs(b)); }

// A printed number; subnormal and infinite ones included (std::stod refuses
// the former).
inline double number(std::string const& text) { return std::strtod(text.c_str(), nullptr); }

struct certified_bounds {
  bool found = false;       // a certified bound was printed
  bool infeasible = false;  // the problem was proved infeasible
  bool no_point = false;    // a bound without a certified feasible point
  bool maximum = false;     // the bounds are of a maximum
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
};

// The certified enclosure (or one-sided bound) of the global optimum, in the
// sense the problem was stated in.
inline certified_bounds read_certified_bounds(std::string const& out) {
  certified_bounds b;
  std::smatch m;
  b.no_point = out.find("no feasible point was certified") != std::string::npos;
  if (out.find("No feasible point exists") != std::string::npos) {
    b.infeasible = true;
  } else if (std::regex_search(out, m, std::regex("Global (minimum|maximum): certified enclosure \\[([^,]+), ([^\\]]+)\\]"))) {
    b.found = true;
    b.maximum = m[1] == "maximum";
    b.lo = number(m[2]);
    b.hi = number(m[3]);
  } else if (std::regex_search(out, m, std::regex("Global minimum: certified lower bound (\\S+);"))) {
    b.found = true;
    b.lo = number(m[1]);
  } else if (std::regex_search(out, m, std::regex("Global maximum: certified upper bound (\\S+);"))) {
    b.found = b.maximum = true;
    b.hi = number(m[1]);
  }
  return b;
}

// The coordinates of the printed best point, in the order printed; empty
// when no point was certified.
inline std::vector<double> read_best_point(std::string const& out) {
  std::vector<double> x;
  const auto start = out.find("Best point:\n");
  if (start == std::string::npos) return x;
  std::istringstream in(out.substr(start + 12));
  std::regex const coordinate("  \\S+ = (\\S+)");
  std::smatch m;
  for (std::string line; std::getline(in, line) && std::regex_match(line, m, coordinate);)
    x.push_back(number(m[1]));
  return x;
}

}  // namespace zeph_test
