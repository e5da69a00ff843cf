// Construction operations of the info generator: variables, generated nodes,
// univariate terms, products, sums and max/min, each writing the form of a
// target node and adding the equations that keep the forms exact.

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "api/interval_functions.hpp"
#include "engines/quellet/ostrand_info.hpp"

namespace zeph_im {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Numbers the functions from -1 down, so "exp" at position 2 gives -3. The memo of find_var and
// insert_var also holds powers under their positive exponent and the highest stored power under 0,
// so negative codes keep the two apart. An unknown name throws before new_univariate has changed
// any record.
int function_code(std::string const& fname) {
  static const char* const names[] = {"sin", "cos", "exp", "log", "abs"};
  for (int c = 0; c < 5; ++c)
    if (fname == names[c]) return -1 - c;
  throw zeph::inference_engine_exception("ostrand_info::new_univariate:Unknown function found!");
}

// The cases must follow the order of the names in function_code. The absolute value has no case of
// its own: code -5 falls to the default.
double apply_function(int code, double x) {
  switch (code) {
    case -1: return std::sin(x);
    case -2: return std::cos(x);
    case -3: return std::exp(x);
    case -4: return std::log(x);
    default: return std::fabs(x);
  }
}

}  // namespace

// Gives the node a variable, or returns the one it has, so repeated calls are harmless. The record
// stores the number plus one, since 0 stands for no variable; the return value is the plain
// number.
unsigned ostrand_info::new_variable(info_constants& ic, unsigned node) {
  node_info& r = ic.nodes[node];
  if (r.variable) return r.variable - 1;
  const unsigned k = ic.var_count++;
  r.variable = k + 1;
  if (r.equation) {
    r.equation = 0;
    --ic.eq_count;
  }
  trace() << "Node_" << node << ": variable x_" << k << " generated\n";
  const std::string name = "x_" + zeph::convert_to_str(k);
  ic.var_names.resize(ic.var_count);
  ic.var_names[k] = name;
  // Appends the products with each earlier variable and then the square, so a name sits at the
  // position hi*(hi+1)/2+lo that the quadratic parts use. For k = 2 the names of x_0x_2, x_1x_2
  // and x_2^2 land at 3, 4 and 5, provided variables are added strictly in order.
  for (unsigned j = 0; j < k; ++j) ic.monomial_names.push_back(ic.var_names[j] + name);
  ic.monomial_names.push_back(name + "^2");
  return k;
}

// Appends an unbounded record, keeping node_count in step with the length of nodes. Growing the
// container can move the records, so a reference into ic.nodes must be taken after this call and
// not held across it.
unsigned ostrand_info::new_imaginary_node(info_constants& ic) {
  const unsigned k = ic.node_count++;
  ic.nodes.emplace_back(false);
  ic.nodes[k].range = zeph::interval(-inf, inf);
  ic.nodes[k].index = k;
  trace() << "Node_" << k << ": new imaginary node created! Number of nodes:" << k + 1 << '\n';
  return k;
}

unsigned ostrand_info::new_imaginary_node(info_constants& ic, unsigned src) {
  const unsigned k = new_imaginary_node(ic);
  ic.nodes[k] = node_info(ic.nodes[src]);
  return k;
}

// Builds f(a X + b) for the node X, or reuses an equal term from the memo. With target -1 a new
// node receives the result. On a memo hit the returned number is that of the stored node, even
// when a target was given and filled.
unsigned ostrand_info::new_univariate(std::string const& fname, info_constants& ic, int target,
                                      unsigned node, double a, double b) {
  trace() << "processing " << fname << " node... \n";
  const int code = function_code(fname);
  const unsigned found = ic.find_var(node, code, a, b);
  if (found != static_cast<unsigned>(-1)) {
    if (target != -1) {
      // The copy keeps the variable of the stored node, so both nodes share one function term and
      // no second variable is made; only the index has to be put right.
      ic.nodes[target] = node_info(ic.nodes[found]);
      ic.nodes[target].index = static_cast<unsigned>(target);
    }
    trace() << fname << " found, Node_" << found << '\n';
    return found;
  }
  const unsigned argument = new_variable(ic, node);
  // Read ahead of time: new_variable(ic, t) further down must hand out exactly this number.
  // Nothing between the two may create a variable, and the target must not have one yet. With
  // var_count 3 here the result becomes x_3.
  const unsigned result = ic.var_count;
  ic.unifuns[ic.uni_count] = unifun_info{fname, a, b, argument, result};
  if (target == -1) target = static_cast<int>(new_imaginary_node(ic));
  const unsigned t = static_cast<unsigned>(target);
  node_info& r = ic.nodes[t];
  r.univariate[static_cast<int>(ic.uni_count)] = 1.0;
  ++ic.uni_count;
  r.degree = 1;
  r.index = t;
  // Once t has its variable, sums and products built on t take that variable instead of the
  // function term, because effective_linear then returns the unit vector.
  new_variable(ic, t);
  ic.nodes[t].linear[static_cast<int>(result)] = 1.0;
  // A record made here or fresh by the caller has no values yet; a graph
  // node gets its own from the walk.
  node_info& made = ic.nodes[t];
  if (ic.optima_count != 0 && made.optimum_values.size() == 0) {
    made.optimum_values = linalg::sparse_vector<double>(static_cast<int>(ic.optima_count));
    for (unsigned k = 0; k < ic.optima_count; ++k)
      made.optimum_values[static_cast<int>(k)] =
          apply_function(code, a * ic.optimum_value(node, k) + b);
  }
  ic.insert_var(node, code, t, a, b);
  trace() << "Node_" << t << ':' << print_node(ic, t) << '=' << fname << '(' << a << "*Node_"
          << node << ':' << print_node(ic, node, true) << '+' << b << ")\n";
  return t;
}

// Returns (p1 A + p3)(p2 B + p4) as a loose record; index and range are left for the caller to
// set.
ostrand_info::node_info ostrand_info::multiply_nodes(info_constants& ic, unsigned first,
                                                     unsigned second, double p1, double p2,
                                                     double p3, double p4) {
  // The record's multiply reads just the constants and linear parts of its factors, so a quadratic
  // part would be lost. A factor of degree above 1 therefore gets a variable first and enters as
  // that variable, which keeps the product quadratic. When both factors are the same node, the
  // second pass finds the variable already there.
  for (unsigned n : {first, second})
    if (!ic.nodes[n].variable && ic.nodes[n].degree > 1) new_variable(ic, n);
  return ic.nodes[first].multiply(ic.nodes[second], p1, p2, p3, p4);
}

void ostrand_info::multiply_nodes(info_constants& ic, unsigned first, unsigned second,
                                  unsigned target, double p1, double p2, double p3, double p4) {
  node_info product = multiply_nodes(ic, first, second, p1, p2, p3, p4);
  trace() << "multiply: node_" << target << '=' << product << '\n';
  product.index = target;
  // Replaces the whole target record, so a variable or an equation for the target has to be added
  // after this call.
  ic.nodes[target] = std::move(product);
  box_range(ic, target);
}

// Adds the scaled children one by one onto the target's own record. The constant and the values at
// the optima are reset first, but the linear, quadratic and univariate parts are not, so the
// target must come in without them. There must be a coefficient for each child.
void ostrand_info::node_sum(info_constants& ic, std::vector<unsigned> children, unsigned target,
                            std::vector<double> coefficients, double constant) {
  trace() << "sum: Node_" << target << '=' << constant;
  for (std::size_t k = 0; k < children.size(); ++k)
    trace() << " + " << coefficients[k] << "*Node_" << children[k] << ':'
            << print_node(ic, children[k]);
  trace() << '\n';
  node_info& r = ic.nodes[target];
  r.constant = constant;
  // The values at the optima start from the constant, so that a generated
  // sum carries its whole value.
  r.optimum_values = linalg::sparse_vector<double>(static_cast<int>(ic.optima_count));
  for (unsigned k = 0; k < ic.optima_count; ++k)
    if (constant != 0.0) r.optimum_values[static_cast<int>(k)] = constant;
  // The values at the optima are summed along with the forms: constant 4 and children worth 2 and
  // 3 with coefficients 1 and -1 give 4 + 2 - 3 = 3.
  for (std::size_t k = 0; k < children.size(); ++k)
    ic.nodes[target] = ic.nodes[target] + ic.nodes[children[k]] * coefficients[k];
  ic.nodes[target].index = target;
  // Has to follow the loop, since each addition also adds up the ranges and would overwrite the
  // box.
  box_range(ic, target);
}

void ostrand_info::node_max(info_constants& ic, std::vector<unsigned> children, unsigned target,
                            std::vector<double> coefficients, double constant) {
  node_minmax(ic, std::move(children), target, std::move(coefficients), constant, true);
}

void ostrand_info::node_min(info_constants& ic, std::vector<unsigned> children, unsigned target,
                            std::vector<double> coefficients, double constant) {
  node_minmax(ic, std::move(children), target, std::move(coefficients), constant, false);
}

// The extreme of the terms (the constant unless it is the neutral infinity,
// then each scaled child). One term is the node itself; two terms use the
// slack form of minmax_pair; more terms are taken pairwise, each partial
// extreme a generated node, since slacks of three or more terms with pairwise
// complementarity would force all but one term to be the extreme.
void ostrand_info::node_minmax(info_constants& ic, std::vector<unsigned> children,
                               unsigned target, std::vector<double> coefficients,
                               double constant, bool is_max) {
  trace() << (is_max ? "maximum: Node_" : "minimum: Node_") << target
          << (is_max ? "=max(" : "=min(") << constant;
  for (std::size_t k = 0; k < children.size(); ++k)
    trace() << ", " << coefficients[k] << "*Node_" << children[k] << ':'
            << print_node(ic, children[k]);
  trace() << ")\n";
  std::vector<node_info> terms;
  // Infinity is the one value beyond the largest finite double, so a very large finite constant
  // still counts as a term.
  const bool neutral = is_max ? constant < -std::numeric_limits<double>::max()
                              : constant > std::numeric_limits<double>::max();
  if (!neutral) {
    node_info c(ic.debug);
    c.constant = constant;
    c.optimum_values = linalg::sparse_vector<double>(static_cast<int>(ic.optima_count));
    for (unsigned k = 0; k < ic.optima_count; ++k)
      if (constant != 0.0) c.optimum_values[static_cast<int>(k)] = constant;
    terms.push_back(std::move(c));
  }
  // The terms are scaled copies, not references, because the generated nodes below can move the
  // records in ic.nodes.
  for (std::size_t k = 0; k < children.size(); ++k)
    terms.push_back(ic.nodes[children[k]] * coefficients[k]);

  if (terms.empty()) {
    ic.nodes[target].linear[static_cast<int>(new_variable(ic, target))] = 1.0;
  } else if (terms.size() == 1) {
    // A single term needs neither slacks nor a new variable; the target simply takes over its
    // form.
    node_info only = terms.front();
    only.index = target;
    ic.nodes[target] = std::move(only);
  } else {
    node_info partial = terms.front();
    // For four terms this makes g1 from t0 and t1, then g2 from g1 and t2; the call after the loop
    // joins g2 and t3 in the target. With two terms the loop does not run.
    for (std::size_t k = 1; k + 1 < terms.size(); ++k) {
      const unsigned g = new_imaginary_node(ic);
      minmax_pair(ic, partial, terms[k], g, is_max);
      partial = ic.nodes[g];
    }
    minmax_pair(ic, partial, terms.back(), target, is_max);
  }
  box_range(ic, target);
}

// target = z with slacks s_t = z - t (maximum) or t - z (minimum) for both
// terms, s_t >= 0 and s_1 s_2 = 0.
void ostrand_info::minmax_pair(info_constants& ic, node_info const& first,
                               node_info const& second, unsigned target, bool is_max) {
  // The variable must exist before the slacks are formed, so that the target enters them as z.
  const unsigned z = new_variable(ic, target);
  ic.nodes[target].linear[static_cast<int>(z)] = 1.0;
  // A generated target gets no values from the walk, yet a later pair may use it as a term, so its
  // extreme is worked out here from both terms; a missing value counts as 0.
  if (target >= ic.graph_node_count) {
    node_info& r = ic.nodes[target];
    r.optimum_values = linalg::sparse_vector<double>(static_cast<int>(ic.optima_count));
    for (unsigned k = 0; k < ic.optima_count; ++k) {
      const int at = static_cast<int>(k);
      const double u = k < static_cast<unsigned>(first.optimum_values.size()) ? first.optimum_values[at] : 0.0;
      const double v = k < static_cast<unsigned>(second.optimum_values.size()) ? second.optimum_values[at] : 0.0;
      r.optimum_values[at] = is_max ? std::max(u, v) : std::min(u, v);
    }
  }
  unsigned slacks[2];
  int s = 0;
  for (node_info const* term : {&first, &second}) {
    const unsigned node = new_imaginary_node(ic);
    // For a maximum of 2 and 5, z = 5 gives the slacks 3 and 0: both are nonnegative and their
    // product is 0. With z = 6 the slacks 4 and 1 would break the product condition, and with z =
    // 2 the second slack would be -3.
    node_info form = is_max ? ic.nodes[target] + *term * -1.0 : *term + ic.nodes[target] * -1.0;
    form.index = node;
    form.range = zeph::interval(-inf, inf);
    ic.nodes[node] = std::move(form);
    slacks[s++] = new_variable(ic, node);
    trace() << "variable: Node_" << node << '=' << print_node(ic, node, true) << '\n';
  }
  // The bound gets a node of its own, holding just the slack variable, because the slack's node
  // already serves as the definition of that variable.
  for (unsigned slack : slacks) {
    const unsigned bound = new_imaginary_node(ic);
    ic.nodes[bound].linear[static_cast<int>(slack)] = 1.0;
    ic.nodes[bound].degree = 1;
    make_equation(ic, bound, zeph::interval(0.0, inf));
  }
  const unsigned both = new_imaginary_node(ic);
  // The packed position needs the larger number first: slacks x_4 and x_5 give 5*6/2 + 4 = 19.
  const unsigned hi = std::max(slacks[0], slacks[1]), lo = std::min(slacks[0], slacks[1]);
  ic.nodes[both].quadratic[static_cast<int>(hi * (hi + 1) / 2 + lo)] = 1.0;
  ic.nodes[both].degree = 2;
  make_equation(ic, both, zeph::interval(0.0, 0.0));
}

void ostrand_info::node_product(info_constants& ic, std::vector<unsigned> children,
                                unsigned target, double coefficient) {
  trace() << "product: Node_" << target << '=' << coefficient;
  for (unsigned c : children) trace() << " * Node_" << c << ':' << print_node(ic, c);
  trace() << " {\n";
  const std::size_t n = children.size();
  if (n == 1) {
    ic.nodes[target] = ic.nodes[children[0]] * coefficient;
    ic.nodes[target].index = target;
  } else if (n >= 2) {
    // Pairs of children, then pairs of pair products: no chain of factors
    // grows deeper than about log2 n.
    std::vector<unsigned> w = children;
    // Each step takes the next two entries of w and appends their product, so w acts as a queue
    // that ends with 2n-2 entries. For n = 4, w[4] = c0 c1 and w[5] = c2 c3; for n = 3, w[3] = c0
    // c1 is left to be multiplied with c2.
    for (std::size_t u = 1; u + 3 < 2 * n; u += 2) {
      w.push_back(new_imaginary_node(ic));
      multiply_nodes(ic, w[u - 1], w[u], w.back());
    }
    // The last two entries are joined directly in the target, and the coefficient enters here
    // once, so the partial products stay unscaled.
    multiply_nodes(ic, w[2 * n - 4], w[2 * n - 3], target, coefficient, 1, 0, 0);
  }
  box_range(ic, target);
  trace() << "}\n";
}

// Equation numbers start at 1, as 0 marks a node without one. Call this last on a node: box_range
// or a new assignment of the record would undo the range set here.
void ostrand_info::make_equation(info_constants& ic, unsigned node, zeph::interval const& range) {
  node_info& r = ic.nodes[node];
  r.range = range;
  r.equation = ++ic.eq_count;
  trace() << "constraint: Node_" << node << '=' << print_node(ic, node) << " in " << range << '\n';
}

// A graph node keeps its range in the box; a generated one is unbounded.
void ostrand_info::box_range(info_constants& ic, unsigned target) {
  ic.nodes[target].range = target + 1 < ranges->size() ? (*ranges)[target]
                                                        : zeph::interval(-inf, inf);
}

}  // namespace zeph_im
