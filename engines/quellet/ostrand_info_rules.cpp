// Translation of one expression-graph node by its kind into the node
// records of the info generator.

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>

#include "api/interval_functions.hpp"
#include "engines/quellet/ostrand_info.hpp"

namespace zeph_im {
namespace {

using namespace zeph;  // the node kinds

// Turns one node of the expression graph into linear, quadratic or function terms in the records
// of ic.nodes. Sums, products, powers and extrema go to shared helpers, with intermediate powers
// and sums put in imaginary nodes and the final step writing into the node itself. Quotients and
// atan2 angles instead become variables, tied to the children by equations with bounds [0, 0].
// Children's records are read on the way, so they must be filled before their parents. The
// interval handed back holds bounds that follow from the kind of function, for the caller to
// intersect with the node's range.
constexpr double inf = std::numeric_limits<double>::infinity();
const zeph::interval whole(-inf, inf);

// Keeps the order of the children and any repeats, because position k here is matched with
// coefficient k of the node.
std::vector<unsigned> children_of(zeph::expression_node const& e) {
  std::vector<unsigned> out;
  for (auto const* c : e.child_nodes()) out.push_back(c->node_num);
  return out;
}

// Valid only for f from -55 to -27, with no check here: -27 gives entry 0, "RE", -29 gives entry
// 2, "ARG", and -55 the last of the 29 entries. translate_node rules out other values before it
// calls.
const char* untranslated_name(int f) {
  static const char* const names[] = {
      "RE", "IM", "ARG", "Complex Operations", "LOOKUP", "PWLIN", "SPLINE", "PWCONSTLC",
      "Table Operations", "IN", "IF", "AND", "OR", "NOT", "IMPLIES", "COUNT", "ALLDIF",
      "HISTOGRAM", "LEVEL", "NEIGHBOR", "NOGOOD", "EXPECTATION", "INTEGRAL", "DET", "COND",
      "PSD", "MPROD", "Matrix Operations", "CMPROD"};
  return names[-27 - f];
}

}  // namespace

// Writes the node's form into ic.nodes[e.node_num]. Kinds that cannot be translated throw before
// any record is touched; the result whole means that the kind adds no bound to the range.
zeph::interval ostrand_info::translate_node(info_constants& ic, zeph::expression_node const& e) {
  const int f = e.function_type;
  if (f < -56)
    throw zeph::inference_engine_exception("OSTRAND info generator: unknown function type " +
                                           zeph::convert_to_str(f));
  if (f == 0) throw zeph::inference_engine_exception("OSTRAND info generator: ghost node found!");
  // Must come before the next test: -56 would index entry 29 of the name table, one past its end.
  if (f == -56) throw zeph::nyi_exception("OSTRAND info generator:Const Matrix Operations");
  if (f <= -27)
    throw zeph::nyi_exception(std::string("OSTRAND info generator: ") + untranslated_name(f));

  const unsigned i = e.node_num;
  const std::vector<unsigned> ch = children_of(e);
  auto c = [&e](std::size_t k) { return e.coeffs.at(k); };
  // Checked access, so a kind that expects more children than the node has ends in
  // std::out_of_range rather than in a read past the end.
  auto child = [&ch](std::size_t k) { return ch.at(k); };
  switch (f) {
    case EXPRINFO_CONSTANT:
      ic.nodes[i].constant = e.params.nd();
      break;
    case EXPRINFO_VARIABLE: {
      const int k = e.params.nn();
      node_info& r = ic.nodes[i];
      trace() << "processing variable node... " << (e.is(0x8000) ? "integer " : "")
              << "variable x_" << k << " visited\n";
      // Counted from 1 because 0 means that a node has no variable, while the linear form is
      // indexed from 0: x_4 gets variable 5 and a coefficient 1 in column 4.
      r.variable = static_cast<unsigned>(k) + 1;
      r.degree = 1;
      r.linear[k] = 1.0;
      r.range = (*ranges)[i];
      r.integer = e.is(0x8000);
      break;
    }
    case EXPRINFO_SUM:
      trace() << "processing sum node... ";
      node_sum(ic, ch, i, e.coeffs, e.params.nd());
      break;
    // Shares the sum's helper but fixes the constant at 0, so the node's parameter plays no part.
    case EXPRINFO_LINEAR:
      trace() << "processing mean node... ";
      node_sum(ic, ch, i, e.coeffs, 0.0);
      break;
    case EXPRINFO_PROD:
      trace() << "processing prod node... ";
      node_product(ic, ch, i, e.params.nd());
      break;
    case EXPRINFO_MAX:
      trace() << "processing max node... ";
      node_max(ic, ch, i, e.coeffs, e.params.nd());
      break;
    case EXPRINFO_MIN:
      trace() << "processing min node... ";
      node_min(ic, ch, i, e.coeffs, e.params.nd());
      break;
    case EXPRINFO_MONOME: {
      // One power per child, (c_k x_k)^e_k, then their product.
      trace() << "processing monomial node... ";
      auto const& exponents = e.params.n();
      std::vector<unsigned> powers;
      // With coefficients 2 and 1, exponents 3 and 2 and children at 1 and 5, the powers are 8 and
      // 25 and the node gets 200. The product's own factor is 1 because the coefficients are
      // already inside the powers.
      for (std::size_t k = 0; k < ch.size(); ++k) {
        powers.push_back(new_imaginary_node(ic));
        power_node(ic, child(k), powers.back(), c(k), 0.0, exponents.at(k));
      }
      node_product(ic, powers, i, 1.0);
      break;
    }
    case EXPRINFO_SCPROD:
      trace() << "processing scalar prod node... ";
      // Children are taken in neighbouring pairs, each with its own coefficient: four of them give
      // c_0 x_0 c_1 x_1 + c_2 x_2 c_3 x_3. The products accumulate in the node's own record.
      for (std::size_t m = 0; m + 1 < ch.size(); m += 2)
        ic.nodes[i] = ic.nodes[i] + multiply_nodes(ic, child(m), child(m + 1), c(m), c(m + 1), 0, 0);
      // The assignments above replace the whole record, so its index is set again to name this
      // node.
      ic.nodes[i].index = i;
      break;
    case EXPRINFO_NORM:
      translate_norm(ic, e);
      // A norm cannot be negative; in walk_nodes this cuts a graph range of [-3, 5] down to [0,
      // 5].
      return zeph::interval(0.0, inf);
    case EXPRINFO_RECIPROCAL:
      trace() << "processing inversion node... " << e.params.nd() << "/Node_" << child(0) << '\n';
      // The parameter p moves into the base: p / x = (x / p)^-1. For p = 4 and x = 2 the base is
      // 0.5 and its inverse 2.
      power_node(ic, child(0), i, 1.0 / e.params.nd(), 0.0, -1.0);
      break;
    case EXPRINFO_SQUARE:
      trace() << "processing square node... \n";
      power_node(ic, child(0), i, c(0), e.params.nd(), 2.0);
      break;
    case EXPRINFO_SQRT:
      trace() << "processing square root node... Node_" << child(0) << '\n';
      // The exponent 0.5 stands for the non-negative root, which the interval returned below
      // states as a bound.
      power_node(ic, child(0), i, c(0), e.params.nd(), 0.5);
      return zeph::interval(0.0, inf);
    case EXPRINFO_ABS:
      new_univariate("abs", ic, static_cast<int>(i), child(0), c(0), e.params.nd());
      break;
    case EXPRINFO_IPOW:
      trace() << "processing int power node... \n";
      power_node(ic, child(0), i, c(0), 0.0, e.params.nn());
      break;
    case EXPRINFO_EXP:
      new_univariate("exp", ic, static_cast<int>(i), child(0), c(0), e.params.nd());
      break;
    case EXPRINFO_LOG:
      new_univariate("log", ic, static_cast<int>(i), child(0), c(0), e.params.nd());
      break;
    case EXPRINFO_SIN:
      new_univariate("sin", ic, static_cast<int>(i), child(0), c(0), e.params.nd());
      break;
    case EXPRINFO_COS:
      new_univariate("cos", ic, static_cast<int>(i), child(0), c(0), e.params.nd());
      break;
    case EXPRINFO_GAUSS: {
      // exp(-((c x - m) / s)^2): the square of c x - m, then exp of its
      // multiple -1/s^2.
      auto const& g = e.params.d();
      trace() << "processing gaussian node... \n";
      const unsigned t = new_imaginary_node(ic);
      power_node(ic, child(0), t, c(0), -g.at(0), 2.0);
      // For c = 1, m = 1, s = 2 and x = 3 the square in t is 4, its multiple -1, and the node
      // becomes exp(-1). Node t has to be filled before the exponential refers to it.
      new_univariate("exp", ic, static_cast<int>(i), t, -1.0 / (g.at(1) * g.at(1)), 0.0);
      break;
    }
    case EXPRINFO_POLY: {
      // sum_k d_k (c x)^k: one power per degree, weighted by d.
      trace() << "processing polynomial node... ";
      auto const& d = e.params.d();
      std::vector<unsigned> powers;
      // Degree 0 gets a power as well, so powers and d stay aligned for the sum. With d = (3, 0,
      // 2) and c x = 2 the powers are 1, 2 and 4, and the sum is 3 + 0 + 8 = 11.
      for (std::size_t k = 0; k < d.size(); ++k) {
        powers.push_back(new_imaginary_node(ic));
        power_node(ic, child(0), powers.back(), c(0), 0.0, static_cast<double>(k));
      }
      node_sum(ic, powers, i, d, 0.0);
      break;
    }
    case EXPRINFO_POW:
      trace() << "processing general power node... \n";
      // The exponent is itself a node here: its coefficient takes the place of the fixed exponent,
      // and its number follows as an extra argument that the other power calls leave off.
      power_node(ic, child(0), i, c(0), e.params.nd(), c(1), static_cast<int>(child(1)));
      break;
    case EXPRINFO_DIV:
      translate_division(ic, e);
      break;
    // The bounds returned below are pi rounded outward, one step above the nearest double, so that
    // the exact angle pi still lies inside.
    case EXPRINFO_ATAN2:
      translate_atan2(ic, e);
      // The angle as atan2 gives it; without the bound every turn by 2 pi
      // would satisfy the sine and cosine relations too.
      return zeph::interval(-0x1.921fb54442d19p1, 0x1.921fb54442d19p1);
    case EXPRINFO_LIN: {
      trace() << "processing linear form node... ";
      auto const& rows = model->linear_forms().storage();
      const int r = e.params.nn();
      // The row number is a parameter of the node, so it is checked before it indexes the storage.
      if (r < 0 || r >= model->linear_forms().nrows())
        throw zeph::api_exception(zeph::api_data_error,
                                  "OSTRAND info generator: linear form row " +
                                      zeph::convert_to_str(r) + " does not exist");
      // Columns of the stored row are problem variables, so the entries are copied without going
      // through child records. An empty row leaves an empty form, still of degree 1.
      for (int k = rows.row_begin(r); k < rows.row_end(r); ++k)
        ic.nodes[i].linear[rows.column(k)] = rows.value(k);
      ic.nodes[i].degree = 1;
      break;
    }
    case EXPRINFO_QUAD:
      translate_quadratic_form(ic, e);
      break;
    // A type without a case leaves the record as it was and adds no bound.
    default:
      break;
  }
  return whole;
}

// p-norm of the scaled children, p = the parameter: sum of |t_k| for p = 1,
// max |t_k| for p = infinity, otherwise (sum |t_k|^p)^(1/p), the absolute
// value left out only where an even power makes it redundant.
void ostrand_info::translate_norm(info_constants& ic, zeph::expression_node const& e) {
  const double p = e.params.nd();
  trace() << "processing " << p << "-norm node... ";
  const unsigned i = e.node_num;
  const std::vector<unsigned> ch = children_of(e);
  // True for p = 2 or 4, false for 1, 3 and 0.5, whose terms need the absolute value first.
  // Infinity is excluded before fmod, which has no remainder to give for it.
  const bool even = p > 0 && p <= DBL_MAX && std::fmod(p, 2.0) == 0.0;
  std::vector<unsigned> terms;
  for (std::size_t k = 0; k < ch.size(); ++k) {
    if (even) {
      terms.push_back(new_imaginary_node(ic));
      power_node(ic, ch[k], terms.back(), e.coeffs.at(k), 0.0, p);
      continue;
    }
    const unsigned magnitude =
        new_univariate("abs", ic, static_cast<int>(new_imaginary_node(ic)), ch[k], e.coeffs.at(k), 0.0);
    if (p == 1 || p > DBL_MAX) {
      terms.push_back(magnitude);
    } else {
      terms.push_back(new_imaginary_node(ic));
      power_node(ic, magnitude, terms.back(), 1.0, 0.0, p);
    }
  }
  // The children's coefficients are already inside the terms; weights other than 1 would apply
  // them twice.
  const std::vector<double> ones(terms.size(), 1.0);
  if (p == 1) {
    node_sum(ic, terms, i, ones, 0.0);
  } else if (p > DBL_MAX) {
    // The constant -inf can never be the maximum, so only the terms decide.
    node_max(ic, terms, i, ones, -inf);
  } else {
    // The sum needs its own node because the root, not the sum, is the node's value. For p = 2 and
    // scaled children 3 and 4, s holds 25 and the node 25^0.5 = 5.
    const unsigned s = new_imaginary_node(ic);
    node_sum(ic, terms, s, ones, 0.0);
    power_node(ic, s, i, 1.0, 0.0, 1.0 / p);
  }
}

// d a / b: the node's variable z with z b - d a = 0 (several divisors are
// multiplied first).
void ostrand_info::translate_division(info_constants& ic, zeph::expression_node const& e) {
  const unsigned i = e.node_num;
  const std::vector<unsigned> ch = children_of(e);
  const double d = e.params.nd();
  trace() << "processing general divison node... " << d << "*Node_" << ch.at(0) << "/Node_"
          << ch.at(1) << '\n';
  unsigned below = ch[1];
  if (ch.size() > 2) {
    below = new_imaginary_node(ic);
    node_product(ic, std::vector<unsigned>(ch.begin() + 1, ch.end()), below, 1.0);
  }
  // The node's form is z alone, set before the product below because that product reads the node's
  // record.
  const unsigned z = new_variable(ic, i);
  ic.nodes[i].linear[static_cast<int>(z)] = 1.0;
  const unsigned t = new_imaginary_node(ic);
  // For d = 6, a = 2 and b = 3 the equation is 3 z - 12 = 0, so z = 4. Nothing is divided here, so
  // a divisor of 0 leads to 0 = d a and not to an infinite coefficient.
  multiply_nodes(ic, i, below, t);
  ic.nodes[t] = ic.nodes[t] + ic.nodes[ch[0]] * -d;
  ic.nodes[t].index = t;
  make_equation(ic, t, zeph::interval(0.0, 0.0));
}

// theta = atan2(c0 a, c1 b): with the radius r = sqrt((c0 a)^2 + (c1 b)^2),
// r sin(theta) = c0 a and r cos(theta) = c1 b.
void ostrand_info::translate_atan2(info_constants& ic, zeph::expression_node const& e) {
  const unsigned i = e.node_num;
  const std::vector<unsigned> ch = children_of(e);
  const unsigned a = ch.at(0), b = ch.at(1);
  const double c0 = e.coeffs.at(0), c1 = e.coeffs.at(1);
  trace() << "processing atan2 node... atan(" << c0 << "*Node_" << a << ", " << c1 << "*Node_"
          << b << ")\n";
  // The angle must be in the node's form before the loop below, where sine and cosine take the
  // node as their argument.
  const unsigned theta = new_variable(ic, i);
  ic.nodes[i].linear[static_cast<int>(theta)] = 1.0;
  // The squares stay as they are (other nodes may find them in the memo);
  // their sum and its root are nodes of their own.
  const unsigned p = new_imaginary_node(ic);
  power_node(ic, a, p, c0, 0.0, 2.0);
  const unsigned q = new_imaginary_node(ic);
  power_node(ic, b, q, c1, 0.0, 2.0);
  const unsigned s = new_imaginary_node(ic);
  node_sum(ic, {p, q}, s, {1.0, 1.0}, 0.0);
  const unsigned r = new_imaginary_node(ic);
  power_node(ic, s, r, 1.0, 0.0, 0.5);

  // Each function is paired with the leg it yields. For c0 a = 3 and c1 b = 4 the radius is 5, the
  // sine 0.6 and the cosine 0.8, and both equations give 0.
  const std::pair<const char*, std::pair<unsigned, double>> sides[] = {{"sin", {a, c0}},
                                                                       {"cos", {b, c1}}};
  for (auto const& [fname, side] : sides) {
    const unsigned u = new_imaginary_node(ic);
    new_univariate(fname, ic, static_cast<int>(u), i, 1.0, 0.0);
    // An unbounded range keeps build_rows from writing a bound row for this node; the function
    // itself keeps the value within [-1, 1].
    ic.nodes[u].range = whole;
    const unsigned t = new_imaginary_node(ic);
    multiply_nodes(ic, r, u, t);
    ic.nodes[t] = ic.nodes[t] + ic.nodes[side.first] * -side.second;
    ic.nodes[t].index = t;
    make_equation(ic, t, zeph::interval(0.0, 0.0));
  }
}

// x^T Q x + b^T x, Q the first n rows of the parameter and b its row n, n
// the number of problem variables: the entries go straight into the form.
void ostrand_info::translate_quadratic_form(info_constants& ic, zeph::expression_node const& e) {
  auto const& m = e.params.m();
  trace() << "processing quadratic form node... A:" << m << '\n';
  const int n = static_cast<int>(ic.orig_var_count);
  // Fewer columns than variables are accepted, since the entries are read sparsely; more would
  // name variables that do not exist.
  if (m.nrows() != n + 1 || m.ncols() > n)
    throw zeph::api_exception(zeph::api_data_error,
                              "OSTRAND info generator: quadratic form of " +
                                  zeph::convert_to_str(m.nrows()) + "x" +
                                  zeph::convert_to_str(m.ncols()) + " for " +
                                  zeph::convert_to_str(n) + " variables");
  node_info& r = ic.nodes[e.node_num];
  auto const& s = m.storage();
  for (int row = 0; row <= n; ++row)
    for (int k = s.row_begin(row); k < s.row_end(row); ++k) {
      const int col = s.column(k);
      if (row == n) {
        r.linear[col] = r.linear[col] + s.value(k);
      } else {
        // Both halves of Q share one packed lower triangle: row 1, column 2 and row 2, column 1
        // both land at 2 * 3 / 2 + 1 = 4 and are added, so Q need not be symmetric. build_rows
        // unpacks the same numbering.
        const int hi = std::max(row, col), lo = std::min(row, col);
        const int at = hi * (hi + 1) / 2 + lo;
        r.quadratic[at] = r.quadratic[at] + s.value(k);
      }
    }
  r.degree = 2;
}

}  // namespace zeph_im
