#pragma once
// Reads the 20 entries of the info generator's answer back into a problem
// that can be evaluated without the expression graph: rows of coefficients
// over the variables and their pairwise products, row bounds, the objective
// (one row plus a constant) and the univariate relations.

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "api/ie_return_type.hpp"

namespace zeph::testing {

struct decoded_info {
  struct term {
    int column;  // 0-based column of the extended point
    double coefficient;
  };
  struct univariate {
    std::string name;
    double a, b;
    int argument, result;
  };

  unsigned n = 0, nvars = 0;
  std::vector<double> constants;          // NaN for a symbolic entry
  std::vector<std::vector<term>> rows;    // one per constraint row
  std::vector<double> lower, upper;       // bounds of the rows
  unsigned opt = 0;                       // objective row from 1, 0 none
  double shift = 0.0;                     // objective constant
  std::vector<univariate> unis;
  std::vector<std::vector<double>> optima;  // per optimum: all n variable values
  std::vector<std::string> names;

  // Value of the extended point's column: x_j below n, else x_j x_i for the
  // column n (j+1) + i.
  double column_value(int c, std::vector<double> const& x) const {
    const unsigned col = static_cast<unsigned>(c);
    return col < n ? x[col] : x[col / n - 1] * x[col % n];
  }
  // Row r at x; magnitude receives the sum of the absolute terms.
  double row_value(std::size_t r, std::vector<double> const& x, double* magnitude = nullptr) const {
    double sum = 0.0, size = 0.0;
    for (term const& t : rows[r]) {
      const double v = t.coefficient * column_value(t.column, x);
      sum += v;
      size += std::fabs(v);
    }
    if (magnitude) *magnitude = size;
    return sum;
  }
  double objective(std::vector<double> const& x, double* magnitude = nullptr) const {
    return row_value(opt - 1, x, magnitude) + shift;
  }
  static double apply(std::string const& f, double u) {
    if (f == "sin") return std::sin(u);
    if (f == "cos") return std::cos(u);
    if (f == "exp") return std::exp(u);
    if (f == "log") return std::log(u);
    return std::fabs(u);
  }
};

inline decoded_info decode_info(ie_return_type const& answer) {
  auto const& info = answer.information;
  auto get = [&info](const char* key) -> basic_alltype const& { return info.sfind(key); };
  decoded_info d;
  d.n = get("var_num").nu();
  d.nvars = get("ovar_num").nu();
  d.names = get("origvnams").sv();
  for (std::string const& text : get("constants").sv()) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    d.constants.push_back(end && *end == '\0' && !text.empty() ? v : NAN);
  }
  auto constant = [&d](int index_from_1) { return d.constants.at(static_cast<std::size_t>(index_from_1 - 1)); };
  const unsigned nrows = get("constr_num").nu();
  d.rows.resize(nrows);
  auto const& coef = get("coef").nm();
  for (int e = 0; e < static_cast<int>(get("coef_num").nu()); ++e)
    d.rows.at(static_cast<std::size_t>(coef(e, 0) - 1))
        .push_back({coef(e, 1) - 1, d.constants.at(static_cast<std::size_t>(coef(e, 2)))});
  auto const& bounds = get("constr_bounds").nm();
  for (int r = 0; r < static_cast<int>(nrows); ++r) {
    d.lower.push_back(constant(bounds(r, 1)));
    d.upper.push_back(constant(bounds(r, 2)));
  }
  d.opt = get("opt").nu();
  if (get("shift").nu() != 0) d.shift = constant(static_cast<int>(get("shift").nu()));
  auto const& strings = get("uni_string").sv();
  for (std::size_t u = 0; u < strings.size(); ++u) {
    std::istringstream in(strings[u]);
    std::string z, times, plus, name;
    int ka = 0, kb = 0;
    in >> z >> ka >> times >> kb >> plus >> name;
    d.unis.push_back({name, constant(ka), constant(kb), get("uni_vars").n().at(u),
                      get("uni_newvars").n().at(u)});
  }
  auto const& optima = get("optima").m();
  for (int o = 0; o < static_cast<int>(get("optima_num").nu()); ++o) {
    std::vector<double> x(d.n);
    for (int j = 0; j < static_cast<int>(d.n); ++j) x[static_cast<std::size_t>(j)] = optima(j, o);
    d.optima.push_back(std::move(x));
  }
  return d;
}

}  // namespace zeph::testing
