#pragma once
// Reading what a quistor run printed: the certified bounds of the global
// optimum and the best point, for the end-to-end tests.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zeph_test {

// The words of an option text, as separate arguments.
inline std::vector<std::string> words(std::string const& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A known value, known to about ten digits, may sit a rounding step outside
// a bound printed with ten digits rounded outward.
inline bool at_most(double a, double b) { return a <= b + 1e-9 * std::max(1.0, std::fabs(b)); }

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
