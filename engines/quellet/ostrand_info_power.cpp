// Powers (a X + b)^p in the info generator: integer powers as products of
// memoised partial powers, the square root, inverse powers and a
// logarithmic form for every other exponent.

#include <cmath>
#include <limits>
#include <ostream>

#include "engines/quellet/ostrand_info.hpp"

namespace zeph_im {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Must equal what find_var returns for a missing entry.
constexpr unsigned none = static_cast<unsigned>(-1);

}  // namespace

// Builds (a X + b)^n for n of at least 2 from two smaller powers, each looked up in or added to
// the memo, so later powers of the same base reuse them. On a memo hit it returns the stored node,
// which need not be the target.
unsigned ostrand_info::intpower_node(info_constants& ic, unsigned node, int target, double a,
                                     double b, unsigned n) {
  if (n < 2)
    throw zeph::inference_engine_exception(
        "ostrand_info::get_power_node_num:Illegal power! (<2)");
  const unsigned found = ic.find_var(node, static_cast<int>(n), a, b);
  if (found != none) {
    if (target != -1) {
      ic.nodes[target] = node_info(ic.nodes[found]);
      ic.nodes[target].index = static_cast<unsigned>(target);
    }
    trace() << "Power found:" << n << ", Node_" << found << '\n';
    return found;
  }
  // Under code 0 the memo holds the highest exponent stored for this base, not a node number. The
  // signed type lets -1, for none, compare below each wanted exponent.
  const unsigned stored = ic.find_var(node, 0, a, b);
  const long long maxp = stored == none ? -1 : static_cast<long long>(stored);
  const long long wanted = n;
  if (n == 2) {
    trace() << "Creating square.\n";
    if (target == -1) target = static_cast<int>(new_imaginary_node(ic));
    // Both factors are a X + b, hence a and b given twice.
    multiply_nodes(ic, node, node, static_cast<unsigned>(target), a, a, b, b);
    ic.insert_var(node, 2, static_cast<unsigned>(target), a, b);
    return static_cast<unsigned>(target);
  }
  unsigned p = 0, part = none;
  if (wanted < maxp) {
    // A higher power exists, so the largest stored one below n is taken. The search finds one at 2
    // at the latest, as this function builds the square on the way to any higher power.
    for (p = n - 1; p >= 2; --p) {
      part = ic.find_var(node, static_cast<int>(p), a, b);
      if (part != none) break;
    }
    trace() << "Divide power: power found:" << p << ", Node_" << part << '\n';
  } else if (wanted / 2 < maxp) {
    // The highest stored power lies between n/2 and n and covers more than half. With 4 stored and
    // n = 7, the parts are 4 and 3, and the 3 is then built from the stored square and the base.
    p = static_cast<unsigned>(maxp);
    part = ic.find_var(node, static_cast<int>(p), a, b);
    trace() << "Divide power: maximal power used:" << maxp << ", Node_" << part << '\n';
  } else {
    // Nothing large enough is stored, so the exponent is halved with the larger part first. For n
    // = 5 the parts are 3 and 2; building the cube already stores the square, so the second part
    // costs nothing more.
    p = n - n / 2;
    part = intpower_node(ic, node, -1, a, b, p);
    trace() << "Divide power: middle split used:" << p << " and " << n / 2 << '\n';
  }
  const unsigned rest = n - p;
  if (target == -1) target = static_cast<int>(new_imaginary_node(ic));
  const unsigned t = static_cast<unsigned>(target);
  if (rest > 1) {
    const unsigned other = intpower_node(ic, node, -1, a, b, rest);
    multiply_nodes(ic, part, other, t, 1, 1, 0, 0);
  } else {
    // One factor is left: the stored part times a X + b itself.
    multiply_nodes(ic, part, node, t, 1, a, 0, b);
  }
  // Entered only after the product stands, so that a memo hit leads to a finished node; this also
  // raises the highest stored exponent.
  ic.insert_var(node, static_cast<int>(n), t, a, b);
  return t;
}

// Picks the construction by the exponent. A node y as exponent goes straight to the logarithmic
// form; otherwise p is tested for 0, 1, whole numbers from 2, 0.5 and negative whole numbers, and
// what remains, such as 1.5, takes the logarithmic form too.
void ostrand_info::power_node(info_constants& ic, unsigned node, unsigned target, double a,
                              double b, double p, int y) {
  if (y != -1) {
    log_power(ic, node, target, a, b, p, y);
    return;
  }
  // First, so that the constructions below see the target's own values.
  fill_power_values(ic, node, target, a, b, p);
  if (p == 0) {
    trace() << "0-pow: Node_" << node << '\n';
    ic.nodes[target].constant = 1.0;
  } else if (p == 1) {
    trace() << "1-pow: Node_" << node << '\n';
    node_info scaled = ic.nodes[node] * a;
    scaled.constant += b;
    // The scaling above has multiplied the values at the optima by a, but the shift b must be
    // added by hand: X = 3 with a = 2 and b = 1 gives 7.
    for (unsigned k = 0; k < static_cast<unsigned>(scaled.optimum_values.size()); ++k)
      scaled.optimum_values[static_cast<int>(k)] = scaled.optimum_values[static_cast<int>(k)] + b;
    scaled.index = target;
    ic.nodes[target] = std::move(scaled);
  } else if (p >= 2 && p == std::floor(p) && p <= 1e9) {
    trace() << "pow-" << p << ": Node_" << node << "{\n";
    // The limit of 1e9 on p keeps the exponent within int, the type of the memo's codes.
    intpower_node(ic, node, static_cast<int>(target), a, b, static_cast<unsigned>(p));
    trace() << "}\n";
  } else if (p == 0.5) {
    square_root(ic, node, target, a, b);
  } else if (p < 0 && p == std::floor(p) && p >= -1e9) {
    inversion(ic, node, target, a, b, static_cast<unsigned>(-p));
  } else {
    log_power(ic, node, target, a, b, p, -1);
  }
}

// A generated target gets its values at the optima from its base; a graph
// node has its own from the walk.
void ostrand_info::fill_power_values(info_constants& ic, unsigned node, unsigned target,
                                     double a, double b, double p) {
  if (target < ic.graph_node_count) return;
  node_info& r = ic.nodes[target];
  r.optimum_values = linalg::sparse_vector<double>(static_cast<int>(ic.optima_count));
  for (unsigned k = 0; k < ic.optima_count; ++k)
    r.optimum_values[static_cast<int>(k)] = std::pow(a * ic.optimum_value(node, k) + b, p);
}

// z = sqrt(a X + b): z >= 0 and a X + b - z^2 = 0.
void ostrand_info::square_root(info_constants& ic, unsigned node, unsigned target, double a,
                               double b) {
  trace() << "square root: Node_" << node << "{\n";
  new_variable(ic, node);
  const unsigned z = new_variable(ic, target);
  ic.nodes[target].linear[static_cast<int>(z)] = 1.0;
  // The equation alone would admit both roots; this range keeps the nonnegative one, so a base of
  // 9 gives 3 and not -3.
  ic.nodes[target].range = zeph::interval(0.0, inf);
  const unsigned t = new_imaginary_node(ic);
  node_info form = ic.nodes[node] * a;
  form.constant += b;
  // Position of the square of z in the packed quadratic part; for z = 2 it is 5.
  form.quadratic[static_cast<int>(z * (z + 1) / 2 + z)] = -1.0;
  form.degree = 2;
  form.index = t;
  ic.nodes[t] = std::move(form);
  make_equation(ic, t, zeph::interval(0.0, 0.0));
}

// z = (a X + b)^-n: z (a X + b)^n - 1 = 0, which holds for bases of either
// sign (a logarithmic form would need a positive base).
void ostrand_info::inversion(info_constants& ic, unsigned node, unsigned target, double a,
                             double b, unsigned n) {
  trace() << (n == 1 ? "inversion: Node_" : "quadratic inversion: Node_") << node << "{\n";
  // The target needs its variable before the product is formed, because z itself is one of the
  // factors.
  const unsigned z = new_variable(ic, target);
  ic.nodes[target].linear[static_cast<int>(z)] = 1.0;
  const unsigned t = new_imaginary_node(ic);
  if (n == 1) {
    multiply_nodes(ic, target, node, t, 1, a, 0, b);
  } else {
    const unsigned q = intpower_node(ic, node, -1, a, b, n);
    multiply_nodes(ic, target, q, t, 1, 1, 0, 0);
  }
  // A base of -2 with n = 1 gives z = -0.5, and -0.5 * -2 - 1 = 0. A base of 0 leaves -1 = 0, so
  // no z satisfies the equation.
  ic.nodes[t].constant -= 1.0;
  ic.nodes[t].degree = 2;
  make_equation(ic, t, zeph::interval(0.0, 0.0));
}

// z = (a X + b)^(p Y) (Y the node y, or 1 when y is -1) through
// p Y log(a X + b) - log(z) = 0; valid where a X + b > 0.
void ostrand_info::log_power(info_constants& ic, unsigned node, unsigned target, double a,
                             double b, double p, int y) {
  trace() << "general power: Node_" << node << "^(" << p << "*Node_" << y << "){\n";
  // First, so that the logarithm of the target below is taken of z.
  const unsigned z = new_variable(ic, target);
  ic.nodes[target].linear[static_cast<int>(z)] = 1.0;
  new_variable(ic, node);
  // The memo lets several powers of the same a X + b share this logarithm.
  const unsigned base_log = new_univariate("log", ic, -1, node, a, b);
  const unsigned power_log = new_univariate("log", ic, -1, target, 1, 0);
  const unsigned t = new_imaginary_node(ic);
  if (y == -1) {
    // The stored variable number is one too high, hence the -1. For base 8 and p = 2/3 the
    // equation reads 2/3 log 8 = log z, so z = 4.
    ic.nodes[t].linear[static_cast<int>(ic.nodes[base_log].variable - 1)] = p;
  } else {
    multiply_nodes(ic, static_cast<unsigned>(y), base_log, t, 1, p, 0, 0);
  }
  // Must follow multiply_nodes, which replaces the record of t and would drop this term.
  ic.nodes[t].linear[static_cast<int>(ic.nodes[power_log].variable - 1)] = -1.0;
  ic.nodes[t].degree = 2;
  ic.nodes[t].index = t;
  make_equation(ic, t, zeph::interval(0.0, 0.0));
}

}  // namespace zeph_im
