// Node records of the info generator: the arithmetic on affine-plus-
// quadratic forms, their text, and the work record of one translation.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "api/interval_functions.hpp"
#include "engines/quellet/ostrand_info.hpp"

namespace zeph_im {
namespace {

using sparse = linalg::sparse_vector<double>;

// Value at position k, 0 beyond the vector's length.
double at(sparse const& v, unsigned k) {
  return static_cast<int>(k) < v.size() ? v[static_cast<int>(k)] : 0.0;
}

// Position of x_i x_j in the packed lower triangle, the same for either order of the arguments: 2
// and 1 give 2*3/2 + 1 = 4. The monomial names are listed in this order, so both must change
// together.
unsigned monomial_index(unsigned j, unsigned i) {
  const unsigned hi = std::max(i, j), lo = std::min(i, j);
  return hi * (hi + 1) / 2 + lo;
}

}  // namespace

// A node with a variable stands for that variable in further arithmetic, whatever its own form
// holds; the form remains as the variable's definition.
sparse ostrand_info::node_info::effective_linear() const {
  if (!variable) return linear;
  sparse unit;
  unit[static_cast<int>(variable - 1)] = 1.0;
  return unit;
}

// Operands with a variable add just that variable, without their quadratic and univariate parts,
// which would otherwise be counted twice. The index comes from the left operand.
ostrand_info::node_info ostrand_info::node_info::operator+(node_info const& other) const {
  node_info r(debug || other.debug);
  r.constant = effective_constant() + other.effective_constant();
  r.linear = effective_linear() + other.effective_linear();
  const sparse none;
  r.quadratic = (variable ? none : quadratic) + (other.variable ? none : other.quadratic);
  r.univariate = (variable ? none : univariate) + (other.variable ? none : other.univariate);
  r.range = range + other.range;
  r.optimum_values = optimum_values + other.optimum_values;
  r.index = index;
  r.degree = std::max(effective_degree(), other.effective_degree());
  return r;
}

ostrand_info::node_info ostrand_info::node_info::operator*(double s) const {
  node_info r(debug);
  r.constant = effective_constant() * s;
  r.linear = s * effective_linear();
  if (!variable) {
    r.quadratic = s * quadratic;
    r.univariate = s * univariate;
  }
  // Interval multiplication keeps the ends in order for a negative factor: [1, 3] times -2 is [-6,
  // -2].
  r.range = range * zeph::interval(s);
  r.optimum_values = s * optimum_values;
  r.index = index;
  r.integer = integer;
  r.degree = effective_degree();
  return r;
}

// Computes (p1 A + p3)(p2 B + p4) from the constant and linear parts alone; the caller must first
// give a variable to factors of higher degree. For A = x_0 + 1 and B = x_0 + 2 with p1 = p2 = 1
// and no shifts, the constant is 2, the linear part 3 x_0 and the quadratic part x_0^2.
ostrand_info::node_info ostrand_info::node_info::multiply(node_info const& other, double p1,
                                                          double p2, double p3,
                                                          double p4) const {
  node_info r(debug || other.debug);
  const double ca = p1 * effective_constant() + p3;
  const double cb = p2 * other.effective_constant() + p4;
  r.constant = ca * cb;
  const sparse la = p1 * effective_linear();
  const sparse lb = p2 * other.effective_linear();
  r.linear = cb * la + ca * lb;
  for (std::size_t x = 0; x < la.indices().size(); ++x)
    for (std::size_t y = 0; y < lb.indices().size(); ++y) {
      const int m = static_cast<int>(monomial_index(static_cast<unsigned>(la.indices()[x]),
                                                    static_cast<unsigned>(lb.indices()[y])));
      // Adds instead of assigning, because x_i x_j and x_j x_i share one position: (x_0 + x_1)^2
      // collects 2 at position 1.
      r.quadratic[m] = r.quadratic[m] + la.values()[x] * lb.values()[y];
    }
  const unsigned count = static_cast<unsigned>(
      std::max(optimum_values.size(), other.optimum_values.size()));
  r.optimum_values = sparse(static_cast<int>(count));
  for (unsigned k = 0; k < count; ++k) {
    const double v = (p1 * at(optimum_values, k) + p3) * (p2 * at(other.optimum_values, k) + p4);
    // Zeros are left out to keep the vector sparse; reading such a position still gives 0.
    if (v != 0.0) r.optimum_values[static_cast<int>(k)] = v;
  }
  r.degree = effective_degree() + other.effective_degree();
  return r;
}

std::string ostrand_info::node_info::print() const {
  std::ostringstream os;
  os << '(';
  if (variable) os << "x_" << variable - 1 << ":=";
  os << constant << '+' << linear << '+' << quadratic << '+' << univariate << ')';
  return os.str();
}

std::ostream& operator<<(std::ostream& os, ostrand_info::node_info const& r) {
  return os << r.print();
}

// Leaves out a factor of 1 and a shift of 0: exp with a = -1, b = 2, argument 3 and result 4
// prints as exp(-x_3+2):=x_4.
std::ostream& operator<<(std::ostream& os, ostrand_info::unifun_info const& u) {
  if (u.name.empty()) return os << "(Empy Uni Func)";
  os << u.name << '(';
  if (u.a == -1.0) os << '-';
  else if (u.a != 1.0) os << u.a;
  os << "x_" << u.argument;
  if (u.b < 0) os << '-' << std::fabs(u.b);
  else if (u.b != 0) os << '+' << u.b;
  return os << "):=x_" << u.result;
}

// The first nnodes records are the graph's own nodes; generated ones are appended behind them, and
// graph_node_count keeps the border between the two. Values at the optima are stored by optimum
// first, then by node.
ostrand_info::info_constants::info_constants(unsigned nvars, unsigned nnodes, unsigned noptima,
                                             bool debug)
    : var_count(nvars),
      orig_var_count(nvars),
      optima_count(noptima),
      node_count(nnodes),
      graph_node_count(nnodes),
      debug(debug),
      orig_names(nvars),
      node_values(noptima, std::vector<double>(nnodes, 0.0)) {
  nodes.reserve(nnodes);
  for (unsigned k = 0; k < nnodes; ++k) {
    nodes.emplace_back(debug);
    nodes.back().index = k;
    nodes.back().optimum_values = sparse(static_cast<int>(noptima));
  }
  for (unsigned i = 0; i < nvars; ++i) {
    var_names.push_back("x_" + zeph::convert_to_str(i));
    for (unsigned j = 0; j < i; ++j) monomial_names.push_back(var_names[j] + var_names[i]);
    monomial_names.push_back(var_names[i] + "^2");
  }
}

// A hit needs exactly equal a and b; a tiny rounding difference just leads to a new node. The key
// holds b before a, as in insert_var. For code 0 the result is an exponent, not a node.
unsigned ostrand_info::info_constants::find_var(unsigned node, int code, double a,
                                                double b) const {
  auto it = memo.find({node, code, b, a});
  return it == memo.end() ? static_cast<unsigned>(-1) : it->second;
}

void ostrand_info::info_constants::insert_var(unsigned node, int code, unsigned target, double a,
                                              double b) {
  // An existing entry stays, so the first node stored for a key remains the one found.
  memo.emplace(std::make_tuple(node, code, b, a), target);
  if (code < 1) return;
  // Raises the highest stored exponent but does not lower it: after 2, 4 and 3 it is 4.
  auto [it, fresh] = memo.emplace(std::make_tuple(node, 0, b, a), static_cast<unsigned>(code));
  if (!fresh && it->second < static_cast<unsigned>(code)) it->second = static_cast<unsigned>(code);
}

// Graph nodes are read from the table of node values, generated ones from their own record, where
// a missing value counts as 0.
double ostrand_info::info_constants::optimum_value(unsigned node, unsigned k) const {
  if (node < graph_node_count) return node_values[k][node];
  return at(nodes[node].optimum_values, k);
}

}  // namespace zeph_im
