#pragma once

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zeph::gams {

// An expression as written. Sums and products are n-ary so that long rows
// stay flat: only parentheses, calls, powers and signs add depth.
struct expr {
  enum class op {
    number,   // value; `name` holds the literal as written when it has one
    name,     // name (a variable or a scalar)
    sum,      // args, each negated when `inverted`
    product,  // args, each a divisor when `inverted`
    power,    // args[0] ** args[1]
    negate,   // - args[0]
    call,     // name(args...); the constant pi is a call without arguments
    enclosure,  // a scalar's value known only to lie in [value, upper]; `name` is the scalar's
  };
  op kind = op::number;
  double value = 0.0;
  double upper = 0.0;
  std::string name;
  std::vector<std::unique_ptr<expr>> args;
  std::vector<bool> inverted;
  int line = 0;
};
using expr_ptr = std::unique_ptr<expr>;

enum class relation { eq, le, ge, none };

struct variable_decl {
  std::string name;
  double lo = -std::numeric_limits<double>::infinity();
  double up = std::numeric_limits<double>::infinity();
  double level = 0.0;
  int line = 0;        // declaration
  int bound_line = 0;  // last bound assignment, 0 if none
  // The enclosures of the values the bounds were last set from (.fx sets
  // both): when they are one, the bounds enclose one value, however many
  // doubles lie between them.
  std::optional<std::pair<double, double>> lo_source, up_source;
  bool fixed() const { return lo_source && lo_source == up_source; }
};

struct equation_decl {
  std::string name;
  int line = 0;  // declaration
  bool defined = false;
  int def_line = 0;
  expr_ptr lhs, rhs;
  relation rel = relation::eq;
};

// Everything a problem file states, before any graph is built.
struct problem {
  std::string file;
  std::vector<variable_decl> variables;
  std::map<std::string, std::size_t> variable_index;  // lower-case name
  std::vector<equation_decl> equations;
  std::map<std::string, std::size_t> equation_index;  // lower-case name
  // Scalars and parameters by lower-case name, each as the value of its last
  // assignment: a number (a literal keeps its text, which it denotes
  // exactly) or the enclosure of a value no double is.
  std::map<std::string, expr_ptr> scalars;
  std::string model_name;                             // lower case
  bool solved = false;
  int solve_line = 0;
  bool has_objective = false;
  bool maximize = false;
  std::string objective;  // lower case
};

}  // namespace zeph::gams
