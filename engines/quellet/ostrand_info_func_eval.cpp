/*
 * Evaluates expression nodes at a point of doubles while a walker goes through the graph. For a
 * node, initialize sets a starting value, step folds in one child value at a time, and calculate
 * completes user-defined kinds that have no callback. The running value, child counter and scratch
 * space live in eval_data and are shared by these methods, so a node's children must arrive in
 * order. Linear rows and quadratic forms are computed straight from their parameters, and values
 * of shared nodes can come from an optional cache.
 */
#include "engines/quellet/ostrand_info_func_eval.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "api/evaluators/linear_form.hpp"
#include "api/linalg_matvec.hpp"
#include "api/evaluators/user_callbacks.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"
#include "engines/quellet/ostrand_info_double_kinds.hpp"

namespace zeph {
namespace {

// These numbers must agree with the literal codes that table_lookup compares against.
constexpr int table_pwlin = -32;
constexpr int table_pwconst = -34;
constexpr int table_right_closed = -35;

// x^T Q x + b^T x for the matrix whose first n rows are Q and whose row n
// is b, n the number of variables: y = M x, then x . y over the first n
// entries plus y_n. A matrix larger than that fails the product's size check.
double quadratic_form(linalg::matrix<double> const& m, std::vector<double> const& x) {
  // With Q = (3), b = (2) and x = (2), the product is y = (6, 4) and the result 4 + 6*2 = 16.
  const std::size_t n = x.size();
  std::vector<double> y(n + 1, 0.0);
  linalg::linalg_matvec(m, x, y);
  double value = y[n];
  for (std::size_t j = 0; j < n; ++j) value += y[j] * x[j];
  return value;
}

// Built-in kinds are negative and run downwards, so a group reaches from its FIRST code down to
// its LAST. A code below the last built-in is a programming error; the others raise nyi_exception
// with the name of their group.
[[noreturn]] void not_evaluated(int kind) {
  if (kind < EXPRINFO_LAST_BUILTIN)
    throw api_exception(api_programming_error,
                        "func_evaluator: unknown function type " + convert_to_str(kind));
  std::string what;
  if (kind <= EXPRINFO_COMPLEX_STUFF_FIRST && kind >= EXPRINFO_COMPLEX_STUFF_LAST)
    what = "Complex Operations";
  else if (kind == EXPRINFO_LOOKUP)
    what = "LOOKUP";
  else if (kind == EXPRINFO_SPLINE)
    what = "SPLINE";
  else if (kind == EXPRINFO_EXPECTATION)
    what = "EXPECTATION";
  else if (kind == EXPRINFO_INTEGRAL)
    what = "INTEGRAL";
  else if (kind <= EXPRINFO_MATRIX_STUFF_FIRST && kind >= EXPRINFO_MATRIX_STUFF_LAST)
    what = "Matrix Operations";
  else
    what = "Const Matrix Operations";
  throw nyi_exception("func_evaluator: " + what);
}

int int_parameter(expression_node const& n) {
  return n.params.kind() == alltype_int ? n.params.nn() : 0;
}

}  // namespace

// The point and the cache are held by pointer and must outlive the evaluator. Passing the same
// flags along with the same cache lets a later evaluator use values an earlier one wrote.
func_eval::func_eval(std::vector<double> const& point, std::vector<double>* cache,
                     zeph::model const& m, variable_indicator const* changed,
                     std::shared_ptr<std::vector<char>> written)
    : cached_forward_evaluator_base(func_eval_type{&point, cache, &m, {}, 0.0, 0, std::move(written)},
                                    changed) {
  // Looks at the member because the parameter has been moved from. Fresh flags are all 0, so no
  // cache entry counts as filled yet.
  if (cache && !eval_data.written)
    eval_data.written = std::make_shared<std::vector<char>>(cache->size(), 0);
}

model::walker func_eval::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

// Linear and quadratic nodes answer true even without a cache, because retrieve_from_cache
// computes them from their parameters. Any other node needs at least two parents, since a value
// with one reader is not worth keeping, and at least one child. It also needs a written entry and
// must pass variable_test.
bool func_eval::is_cached(expression_node const& n) {
  if (n.function_type == EXPRINFO_LIN || n.function_type == EXPRINFO_QUAD) return true;
  auto const& d = eval_data;
  if (!d.cache || n.n_parents < 2 || n.n_children < 1) return false;
  auto const& written = *d.written;
  return n.node_num < written.size() && written[n.node_num] && variable_test(n);
}

void func_eval::retrieve_from_cache(expression_node const& n) {
  auto& d = eval_data;
  if (n.function_type == EXPRINFO_LIN) {
    double sum = 0.0;
    // The parameter is the number of the linear row; at() throws if the row names a variable
    // beyond the end of the point.
    for_each_linear_entry(*d.model, n.params.nn(),
                          [&](int j, double a) { sum += a * d.point->at(j); });
    d.value = sum;
  } else if (n.function_type == EXPRINFO_QUAD) {
    d.value = quadratic_form(n.params.m(), *d.point);
  } else {
    d.value = (*d.cache)[n.node_num];
  }
}

// Returns 0 when a user callback has already given the node's whole value, and 1 otherwise.
int func_eval::initialize(expression_node const& n) {
  auto& d = eval_data;
  d.child = 0;
  const int kind = n.function_type;
  if (kind > 0) {
    if (auto cb = user_callback_for<double_eval_callback>(n, double_eval_slot)) {
      d.value = cb(*d.point, changed_vars);
      return 0;
    }
    d.value = 0.0;
    return 1;
  }
  switch (kind) {
    // The parameter is the constant the children are folded into: a sum with parameter 4,
    // coefficients 2 and -1 and children 3 and 5 gives 4 + 6 - 5 = 5. For the reciprocal and the
    // division it belongs to the numerator.
    case EXPRINFO_CONSTANT: case EXPRINFO_SUM: case EXPRINFO_PROD: case EXPRINFO_MAX:
    case EXPRINFO_MIN: case EXPRINFO_RECIPROCAL: case EXPRINFO_DIV:
      d.value = n.params.nd();
      break;
    case EXPRINFO_VARIABLE:
      d.value = d.point->at(static_cast<std::size_t>(n.params.nn()));
      break;
    case EXPRINFO_LINEAR: case EXPRINFO_SCPROD: case EXPRINFO_NORM: case EXPRINFO_IF:
    case EXPRINFO_OR: case EXPRINFO_NOT: case EXPRINFO_COUNT: case EXPRINFO_LEVEL:
    case EXPRINFO_IMPLIES:
      d.value = 0.0;
      break;
    // Products and conjunctions start at 1, their neutral value.
    case EXPRINFO_MONOME: case EXPRINFO_IN: case EXPRINFO_AND: case EXPRINFO_NOGOOD:
      d.value = 1.0;
      break;
    case EXPRINFO_ALLDIFF:
      d.value = 1.0;
      d.scratch.kept.clear();
      d.scratch.kept.reserve(n.n_children);
      break;
    case EXPRINFO_HISTOGRAM:
      d.value = 1.0;
      // One counter for every two integers of the parameter, rounded up: 5 integers make 3 bins.
      d.scratch.bins.assign((n.params.i().size() + 1) / 2, 0u);
      break;
    case EXPRINFO_SPLINE_STUFF_FIRST: case EXPRINFO_SPLINE: case table_pwlin:
    case table_pwconst: case table_right_closed:
      d.value = -INFINITY;
      break;
    // Unary kinds, the power and atan2 need no starting value, as their first child overwrites it.
    default:
      break;
  }
  return 1;
}

// Stores the running value after each child, so the entry is overwritten until the last child has
// been folded in. The cache is indexed without a check and needs room for every node number that
// is walked.
int func_eval::update(expression_node const& n, double const& v) {
  const int result = step(n, v);
  auto& d = eval_data;
  if (d.cache) {
    (*d.cache)[n.node_num] = d.value;
    // Flags handed in by a caller may be shorter than the graph, so they grow on demand, with new
    // entries unset.
    if (n.node_num >= d.written->size()) d.written->resize(n.node_num + 1, 0);
    (*d.written)[n.node_num] = 1;
  }
  return result;
}

// Takes over a finished value; it counts no child and writes nothing to the cache.
int func_eval::update(double const& r) {
  eval_data.value = r;
  return 0;
}

// Child index -1 sets this closing call apart from those in step, which count from 0. Kinds with a
// callback are left out because initialize already has their value.
void func_eval::calculate(expression_node const& n) {
  auto& d = eval_data;
  if (n.function_type > 0 && !user_callback_for<double_eval_callback>(n, double_eval_slot))
    d.value = n.f_evaluate(-1, int_parameter(n), *d.point, changed_vars ? *changed_vars : variable_indicator(),
                           d.value, 0.0, nullptr);
}

// Folds child number k into the running value. It returns -1 once a product, monomial or numerator
// has reached zero, and 0 for the other kinds handled here. Coefficients are read with at(), so a
// missing one throws.
int func_eval::step(expression_node const& n, double v) {
  auto& d = eval_data;
  double& value = d.value;
  const int kind = n.function_type;
  const std::size_t k = static_cast<std::size_t>(d.child);
  auto c = [&n](std::size_t i) { return n.coeffs.at(i); };
  int result = 0;
  switch (kind) {
    case EXPRINFO_GHOST: case EXPRINFO_CONSTANT: case EXPRINFO_VARIABLE: case EXPRINFO_LIN:
    case EXPRINFO_QUAD:
      return 0;
    case EXPRINFO_SUM: case EXPRINFO_LINEAR:
      value += c(k) * v;
      break;
    case EXPRINFO_PROD:
      value *= v;
      result = value == 0.0 ? -1 : 0;
      break;
    case EXPRINFO_MAX: case EXPRINFO_MIN: {
      const double t = c(k) * v;
      // A child that evaluates to NaN is passed over and the extremum of the rest stands.
      if (!std::isnan(t)) value = kind == EXPRINFO_MAX ? std::max(value, t) : std::min(value, t);
      break;
    }
    case EXPRINFO_MONOME:
      // The coefficient is raised to the power together with the child: coefficient 2, exponent 3
      // and child 1 contribute 8.
      value = double_kinds::power(c(k), v, n.params.n().at(k)) * value;
      result = value == 0.0 ? -1 : 0;
      break;
    case EXPRINFO_SCPROD:
      // Children come in pairs, the even one waiting in scratch for its partner. Coefficients 1,
      // 2, 1, 1 with children 3, 4, 5, 6 give 3*8 + 5*6 = 54.
      if (k % 2 == 0) d.scratch.term = c(k) * v;
      else value += c(k) * v * d.scratch.term;
      break;
    case EXPRINFO_NORM: {
      const double p = n.params.nd();
      // Only an infinite p passes this test, and it selects the maximum norm.
      if (p > DBL_MAX) {
        value = std::max(value, std::fabs(c(k) * v));
      } else {
        value += std::pow(std::fabs(c(k) * v), p);
        // The root may be taken only after the last child: for p = 2 and scaled children 3 and 4
        // the sum reaches 25, then becomes 5.
        if (k + 1 == n.n_children) value = std::pow(value, 1.0 / p);
      }
      break;
    }
    case EXPRINFO_RECIPROCAL:
      value /= v;
      break;
    case EXPRINFO_SQUARE: case EXPRINFO_SQRT: case EXPRINFO_ABS: case EXPRINFO_IPOW:
    case EXPRINFO_EXP: case EXPRINFO_LOG: case EXPRINFO_SIN: case EXPRINFO_COS:
    case EXPRINFO_GAUSS: case EXPRINFO_POLY: case EXPRINFO_XEXP: case EXPRINFO_SINHSQRT:
      value = double_kinds::unary(kind, c(0), v, n.params);
      break;
    case EXPRINFO_POW:
      // The first child forms the base, with the parameter added, and the second the exponent: 2*3
      // + 1 = 7 raised to 1*2 gives 49.
      value = k == 0 ? c(0) * v + n.params.nd() : std::pow(value, c(k) * v);
      break;
    case EXPRINFO_DIV:
      if (k == 0) {
        value *= v;
        result = value == 0.0 ? -1 : 0;
      } else {
        value /= v;
      }
      break;
    case EXPRINFO_ATAN2:
      // + 0.0 turns a negative zero into zero: the angle of (0, x < 0) is pi,
      // as the interval evaluators have it, not the -pi of a signed zero.
      value = k == 0 ? c(0) * v : std::atan2(value + 0.0, c(k) * v);
      break;
    case table_pwlin: case table_pwconst: case table_right_closed:
      value = double_kinds::table_lookup(kind, n.params.m(), c(0) * v);
      break;
    // For children a, b, c this builds (a + b)^2 + c(c + 2(a - b)) without coefficients. With 1,
    // 2, 3 the scratch term is 9, the value -2, and the result 3*(3 - 2) + 9 = 12.
    case EXPRINFO_ASQR:
      if (k == 0) {
        value = v;
      } else if (k == 1) {
        d.scratch.term = (v + value) * (v + value);
        value = 2.0 * (value - v);
      } else {
        value = v * (v + value) + d.scratch.term;
      }
      break;
    default:
      if (kind > 0) {
        // User kinds get the running value and the child value and return the new running value;
        // an empty indicator stands in when no set of changed variables was given.
        value = n.f_evaluate(static_cast<int>(k), int_parameter(n), *d.point,
                             changed_vars ? *changed_vars : variable_indicator(), value, v, nullptr);
        break;
      }
      // Truth-valued kinds return from here directly, so the counter below is not advanced for
      // them in this method.
      if (kind <= EXPRINFO_IN && kind >= EXPRINFO_NOGOOD) return step_truth(n, v);
      not_evaluated(kind);
  }
  ++d.child;
  return result;
}

}  // namespace zeph
