/*
 * Computes, bottom-up, each node's value and its derivative along a direction as a Taylor number,
 * and leaves for the backward sweep what it needs per child: the partial, and that partial's own
 * derivative along the direction. A node is checked and given its start value in initialize, its
 * children are folded in one by one through combine, and child_index tells which child is due.
 * Coefficient 0 of a number is the value and coefficient 1 the directional derivative. Shared
 * nodes are remembered so that a second visit reuses the value.
 */
#include "api/evaluators/ihess_forward_evaluator.hpp"

#include <iostream>
#include <limits>
#include <string>

#include "api/evaluators/ihess_forward_refusals.hpp"
#include "api/evaluators/kind_checks.hpp"
#include "api/evaluators/node_math.hpp"
#include "api/evaluators/second_derivative_ranges.hpp"
#include "api/exceptions.hpp"

namespace zeph {
namespace {

// Stands in wherever no finite bound can be given, which keeps the result an enclosure.
interval entire() {
  double const inf = std::numeric_limits<double>::infinity();
  return interval(-inf, inf);
}

double coefficient(expression_node const& n, int i) {
  if (static_cast<std::size_t>(i) >= n.coeffs.size())
    throw api_exception(api_data_error, "ihessForwardEvaluator: node " +
                                            std::to_string(n.node_num) +
                                            " lacks the coefficient of child " +
                                            std::to_string(i));
  return n.coeffs[static_cast<std::size_t>(i)];
}

// c x + d as a Taylor number: the argument of the one-child kinds.
diffI shifted(expression_node const& n, diffI const& u) {
  return coefficient(n, 0) * u + n.params.nd();
}

// |cos| = sqrt(1 - sin^2) (and the same with the roles swapped): a known
// value of one of the two narrows the other to two symmetric pieces.
interval narrow_by_pythagoras(interval const& x, interval const& other) {
  // For x = [-0.7,0.9] and other = [0.6,0.8] the modulus is [0.6,0.8]; the pieces are [0.6,0.8]
  // and [-0.7,-0.6], and their hull is [-0.7,0.8].
  interval const modulus = sqrt(1.0 - sqr(other));
  interval upper = x, lower = x;
  upper.intersectwith(modulus);
  lower.intersectwith(-modulus);
  return lower.hullwith(upper);
}

}  // namespace

ihessForwardEvaluator::ihessForwardEvaluator(ihessForwardEvaluatorType const& state)
    : cached_forward_evaluator_base(state, nullptr), memo_(pooled_walk_memo<diffI>()) {}

model::walker ihessForwardEvaluator::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

// The memo is asked first because it holds values of the present sweep; the longer-lived cache
// counts only if it is given and the test of the changed variables allows it. A node with one
// parent is not looked up at all, as it is met once.
bool ihessForwardEvaluator::is_cached(expression_node const& n) {
  if (n.n_parents < 2 || n.n_children == 0) return false;
  if (memo_->find(n.node_num) != nullptr) return true;
  return eval_data.cache != nullptr && variable_test(n);
}

// A node met again in the same sweep has already written its slots of the
// two stores; only its value is needed.
void ihessForwardEvaluator::retrieve_from_cache(expression_node const& n) {
  eval_data.node_num = static_cast<int>(n.node_num);
  eval_data.node_extra = n.sem.addinfo;
  if (diffI const* known = memo_->find(n.node_num)) {
    eval_data.value = *known;
    // Tells calculate that the value is already in the memo and need not be stored again. A value
    // from the cache below does get stored.
    from_memo_ = true;
  } else {
    eval_data.value = (*eval_data.cache)[n.node_num];
  }
}

void ihessForwardEvaluator::calculate(expression_node const& n) {
  if (!from_memo_ && n.n_parents >= 2 && n.n_children >= 1) memo_->store(n.node_num, eval_data.value);
}

int ihessForwardEvaluator::initialize(expression_node const& n) {
  auto& s = eval_data;
  s.child_index = 0;
  s.node_num = static_cast<int>(n.node_num);
  s.node_extra = n.sem.addinfo;
  refuse_for_hessian(n);
  check_arity("ihessForwardEvaluator: ", n);
  if (n.node_num >= s.first_partials->size() || n.node_num >= s.second_terms->size() ||
      (*s.first_partials)[n.node_num].size() < n.n_children ||
      (*s.second_terms)[n.node_num].size() < n.n_children)
    throw api_exception(api_programming_error,
                        "ihessForwardEvaluator: node " + std::to_string(n.node_num) +
                            " was not prepared for the Hessian sweep");

  // The start values keep the degree of the number they replace, so all numbers of a sweep can be
  // combined.
  int const deg = s.value.deg();
  // The constant enters here as a number without derivative: added to by a sum, multiplied by a
  // product. A variable starts from its entry in directions, which carries both its range and its
  // share of the direction.
  switch (n.function_type) {
    case EXPRINFO_CONSTANT:
    case EXPRINFO_SUM:
    case EXPRINFO_PROD:
    case EXPRINFO_RECIPROCAL:
    case EXPRINFO_DIV:
      s.value = diffI(n.params.nd(), deg);
      s.previous = s.value;
      break;
    case EXPRINFO_LINEAR:
      s.value = diffI(0.0, deg);
      break;
    case EXPRINFO_VARIABLE: {
      int const v = n.params.nn();
      if (v < 0 || static_cast<std::size_t>(v) >= s.directions->size())
        throw api_exception(api_data_error, "ihessForwardEvaluator: variable " +
                                                std::to_string(v) + " has no direction");
      s.value = (*s.directions)[static_cast<std::size_t>(v)];
      break;
    }
    case EXPRINFO_ASQR:
      s.first_operand = diffI(0.0, deg);
      break;
    default:
      break;
  }
  return 1;
}

ihessForwardEvaluatorReturnValue ihessForwardEvaluator::calculate_value(bool) {
  return {eval_data.value, eval_data.node_num, eval_data.node_extra};
}

int ihessForwardEvaluator::update(expression_node const& n,
                                  ihessForwardEvaluatorReturnValue const& r) {
  combine(n, r.value);
  auto& s = eval_data;
  // Written after every child, so the entry is final only once the last one has been folded in.
  if (s.cache != nullptr && n.n_parents >= 2 && n.n_children >= 1)
    (*s.cache)[n.node_num] = s.value;
  return 0;
}

void ihessForwardEvaluator::intersect(diffI& x) const {
  // Only the value is narrowed. A range says nothing about the derivative coefficients, so they
  // stay as computed.
  if (eval_data.intersect_ranges) x[0].intersectwith((*eval_data.ranges)[eval_data.node_num]);
}

// The slot for child i of the node being computed; it relies on node_num set in initialize and on
// the size check made there.
interval& ihessForwardEvaluator::partial(int i) {
  return (*eval_data.first_partials)[eval_data.node_num][static_cast<std::size_t>(i)];
}

interval& ihessForwardEvaluator::second(int i) {
  return (*eval_data.second_terms)[eval_data.node_num][static_cast<std::size_t>(i)];
}

// Advances to the next child and says whether the one just folded in was the last. Call it after
// the last use of child_index for the current child.
bool ihessForwardEvaluator::count(expression_node const& n) {
  return static_cast<unsigned>(++eval_data.child_index) == n.n_children;
}

void ihessForwardEvaluator::combine(expression_node const& n, diffI const& u) {
  switch (n.function_type) {
    case EXPRINFO_CONSTANT:
      eval_data.value = diffI(n.params.nd(), eval_data.value.deg());
      return;
    case EXPRINFO_VARIABLE:
      intersect(eval_data.value);
      return;
    case EXPRINFO_SUM:
    case EXPRINFO_LINEAR:
      return combine_sum(n, u);
    case EXPRINFO_PROD:
      return combine_product(n, u);
    case EXPRINFO_IPOW:
      return combine_ipow(n, u);
    case EXPRINFO_SIN:
    case EXPRINFO_COS:
      return combine_trig(n, u);
    case EXPRINFO_GAUSS:
      return combine_gauss(n, u);
    case EXPRINFO_POW:
      return combine_pow(n, u);
    case EXPRINFO_DIV:
      return combine_div(n, u);
    case EXPRINFO_ATAN2:
      return combine_atan2(n, u);
    case EXPRINFO_XEXP:
    case EXPRINFO_SINHSQRT:
      return combine_special(n, u);
    case EXPRINFO_ASQR:
      return combine_asqr(n, u);
    default:
      return combine_unary(n, u);
  }
}

void ihessForwardEvaluator::combine_sum(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  double const c = coefficient(n, s.child_index);
  // Adding c u carries the derivative along as well. The partial is the constant c, so its own
  // derivative is zero.
  s.value = s.value + c * u;
  partial(s.child_index) = interval(c);
  second(s.child_index) = interval(0.0);
  // The node's range bounds the whole sum; cutting a partial sum with it could lose true values.
  if (count(n)) intersect(s.value);
}

// The partials of a product are the products of the other factors; each new
// factor multiplies into all earlier partials, and their derivatives along the
// direction follow by the product rule.
void ihessForwardEvaluator::combine_product(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  int const i = s.child_index;
  if (i == 0) {
    partial(0) = interval(n.params.nd());
    second(0) = interval(0.0);
  } else {
    // The value before this factor is the product of all earlier ones, which is exactly the new
    // factor's partial. For factors 2, 3, 5 and nd = 1 the partials grow from (1) to (3, 2) and
    // then to (15, 10, 6).
    partial(i) = s.value[0];
    second(i) = s.value[1];
    for (int j = i - 1; j >= 0; --j) {
      // Must come before the next line, as the product rule needs the partial without the new
      // factor.
      second(j) = second(j) * u[0] + partial(j) * u[1];
      partial(j) = partial(j) * u[0];
    }
  }
  s.value = s.value * u;
  if (count(n)) intersect(s.value);
}

// Reciprocal, square, square root, exponential and logarithm.
void ihessForwardEvaluator::combine_unary(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  double const nd = n.params.nd();
  switch (n.function_type) {
    case EXPRINFO_RECIPROCAL: {
      diffI const w = 1.0 / u;
      // s.value still holds nd from initialize, so this is nd / x. The slots are -nd / x^2 and 2
      // nd x' / x^3: for nd = 1, x = 2 and x' = 1 they are -0.25 and 0.25.
      s.value = s.value * w;
      intersect(s.value);
      partial(0) = (-nd) * sqr(w[0]);
      second(0) = (((2.0 * nd) * sqr(w[0])) * w[0]) * u[1];
      return;
    }
    case EXPRINFO_SQUARE: {
      double const c = coefficient(n, 0);
      diffI const h = shifted(n, u);
      s.value = square(h);
      intersect(s.value);
      partial(0) = (2.0 * h[0]) * c;
      // h[1] already contains c once, so this equals 2 c^2 times the child's derivative.
      second(0) = (2.0 * h[1]) * c;
      return;
    }
    case EXPRINFO_SQRT: {
      double const c = coefficient(n, 0);
      diffI root = sqrt(shifted(n, u));
      // The root is narrowed before it is divided by, so a tighter root gives tighter slots.
      intersect(root);
      s.value = root;
      // c / (2 root) as a Taylor number: its coefficient 0 is the partial and its coefficient 1
      // that partial's derivative, with no separate formula.
      diffI const d = 0.5 * (c / root);
      partial(0) = d[0];
      second(0) = d[1];
      return;
    }
    case EXPRINFO_EXP: {
      double const c = coefficient(n, 0);
      diffI e = exp(shifted(n, u));
      intersect(e);
      s.value = e;
      partial(0) = c * e[0];
      // Uses u[1], the child's own derivative, so both factors c are written out here.
      second(0) = (c * (c * e[0])) * u[1];
      return;
    }
    case EXPRINFO_LOG: {
      double const c = coefficient(n, 0);
      diffI const h = shifted(n, u);
      interval const ratio = c / h[0];
      s.value = log(h);
      intersect(s.value);
      partial(0) = ratio;
      second(0) = (-sqr(ratio)) * u[1];
      return;
    }
    default:
      throw api_exception(api_programming_error, "Programming error");
  }
}

void ihessForwardEvaluator::combine_ipow(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  double const c = coefficient(n, 0);
  int const e = n.params.nn();
  diffI const h = c * u;
  // Small exponents have formulas that use squares and reciprocals directly; the rest share the
  // last case.
  switch (e) {
    case 0:
      // The zeroth power is the constant 1 whatever the base, so no narrowing is needed.
      s.value = diffI(1.0, s.value.deg());
      partial(0) = interval(0.0);
      second(0) = interval(0.0);
      return;
    case 1:
      s.value = h;
      intersect(s.value);
      partial(0) = interval(c);
      second(0) = interval(0.0);
      return;
    case 2:
      s.value = square(h);
      intersect(s.value);
      partial(0) = (2.0 * h[0]) * c;
      second(0) = (2.0 * h[1]) * c;
      return;
    case -1: {
      diffI w = 1.0 / h;
      intersect(w);
      s.value = w;
      partial(0) = (-sqr(w[0])) * c;
      // The derivative of -c / h^2 along the direction is 2 c h' / h^3, with w standing for 1 / h.
      second(0) = ((2.0 * power(w[0], 3)) * h[1]) * c;
      return;
    }
    case -2: {
      diffI const w = 1.0 / h;
      diffI q = square(w);
      intersect(q);
      s.value = q;
      partial(0) = ((-2.0 * w[0]) * q[0]) * c;
      // q is 1 / h^2, so its square gives the h^-4 of 6 c h' / h^4.
      second(0) = ((6.0 * sqr(q[0])) * h[1]) * c;
      return;
    }
    default: {
      // g = h^(e-1) serves twice: times h it is the value, and times e c it is the partial, its
      // coefficient 1 giving the second slot. The 1LL keeps e - 1 from overflowing for the
      // smallest int.
      diffI const g = e == 3 ? square(h) : power(h, e - 1LL);
      s.value = g * h;
      intersect(s.value);
      partial(0) = (double(e) * c) * g[0];
      second(0) = (double(e) * c) * g[1];
      return;
    }
  }
}

void ihessForwardEvaluator::combine_trig(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  double const c = coefficient(n, 0);
  diffI const h = shifted(n, u);
  diffI sine(h.deg()), cosine(h.deg());
  sin_cos(h, sine, cosine);
  bool const is_sin = n.function_type == EXPRINFO_SIN;
  s.value = is_sin ? sine : cosine;
  intersect(s.value);
  // The derivative of sin is cos and that of cos is -sin; a narrowed value
  // narrows the other function through sin^2 + cos^2 = 1.
  interval other = is_sin ? cos(h[0]) : sin(h[0]);
  if (s.intersect_ranges) other = narrow_by_pythagoras(other, s.value[0]);
  partial(0) = is_sin ? c * other : (-c) * other;
  // One formula fits both kinds, because sin and cos each have their own negative as second
  // derivative.
  second(0) = ((-c) * (c * s.value[0])) * u[1];
}

void ihessForwardEvaluator::combine_gauss(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  std::vector<double> const& d = n.params.d();
  if (d.size() < 2)
    throw api_exception(api_data_error,
                        "ihessForwardEvaluator: EXPRINFO_GAUSS needs two parameters");
  double const c = coefficient(n, 0);
  diffI N = c * u;
  // The shift touches coefficient 0 alone, since a constant has no derivative; the division by
  // d[1] scales all coefficients.
  N[0] = N[0] - d[0];
  N = N / d[1];
  diffI const M = -1.0 * N;
  diffI e = exp(M * N);
  intersect(e);
  s.value = e;
  interval const scale = interval(-2.0 * c) / d[1];
  partial(0) = (((-2.0 * N[0]) * c) * e[0]) / d[1];
  // The partial is scale * N * e, so the product rule gives scale * (N' e + N e').
  second(0) = scale * (N[1] * e[0] + N[0] * e[1]);
}

// b^e with the base b = c_0 x_0 + nd and the exponent e = c_1 x_1.
void ihessForwardEvaluator::combine_pow(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  double const c0 = coefficient(n, 0);
  if (s.child_index == 0) {
    // The raw operand is kept beside the shifted base, because the second-order formulas need the
    // derivative of x_0 without the factor c_0.
    s.previous = u;
    s.value = shifted(n, u);
    ++s.child_index;
    return;
  }
  double const c1 = coefficient(n, 1);
  interval const B = s.value[0];
  interval const K = log(B);
  interval const E = u[0] * c1;
  // For E = [0,1] this gives [-0.25,0], where the plain product E (E - 1) would give [-1,0].
  interval const R = sqr(E - 0.5) - 0.25;  // E (E - 1) without dependency
  diffI const e = u * c1;
  if (B != 0.0) {
    // Here s.value is still the base; it becomes the power only with this assignment, which is why
    // B was copied out first.
    s.value = exp(e * log(s.value));
  } else {
    // The base vanishes on the whole box: 0^e, whose derivative along a
    // direction that moves the base is finite only for e > 1.
    diffI zero(s.value.deg());
    zero[0] = pow(B, E);
    for (int k = 1; k <= zero.deg(); ++k) zero[k] = E.lo > 1.0 ? interval(0.0) : entire();
    s.value = zero;
  }
  intersect(s.value);
  ++s.child_index;
  if (B.lo <= 0.0) {
    // Where the base reaches 0 the partials have no finite bound.
    partial(0) = partial(1) = second(0) = second(1) = entire();
    return;
  }
  // Taken after the narrowing, so the slots profit from it. For x_0 = 2, x_1 = 3, unit
  // coefficients and nd = 0, y is 8, G is 4 and F is 2; the first partial is 3 * 4 = 12, and along
  // the direction (1, 0) its derivative is 2 * 6 = 12.
  interval const y = s.value[0];
  interval const F = y / sqr(B);
  interval const G = y / B;
  interval const EK = 1.0 + E * K;
  second(0) = F * ((((R * c0) * c0) * s.previous[1]) + ((((B * EK) * c0) * c1) * u[1]));
  second(1) = G * ((((EK * c0) * c1) * s.previous[1]) + ((((sqr(K) * B) * c1) * c1) * u[1]));
  partial(0) = (E * G) * c0;
  partial(1) = (K * y) * c1;
}

void ihessForwardEvaluator::combine_div(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  double const nd = n.params.nd();
  if (s.child_index == 0) {
    // The numerator replaces the start value; nd comes in again with the divisor.
    s.value = u;
    ++s.child_index;
    return;
  }
  // The numerator's derivative has to be saved before s.value turns into the quotient.
  interval const K = s.value[1];
  diffI const w = 1.0 / u;
  interval const X = sqr(w[0]);
  s.value = (nd * s.value) * w;
  intersect(s.value);
  ++s.child_index;
  second(0) = ((-nd) * X) * u[1];
  // Derivative of -nd x_0 / x_1^2, with the quotient standing in for nd x_0 / x_1. For nd = 1, x_0
  // = 6, x_1 = 2 and direction (0, 1) it is 0.25 * (2 * 3) = 1.5.
  second(1) = X * (((-nd) * K) + (2.0 * s.value[0]) * u[1]);
  partial(0) = w[0] * nd;
  partial(1) = (-s.value[0]) * w[0];
}

// atan2(a, b) with a = c_0 x_0 and b = c_1 x_1: the partials are b / D and
// -a / D with D = a^2 + b^2, and their derivatives along the direction follow
// from D' = 2 (a a' + b b').
void ihessForwardEvaluator::combine_atan2(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  double const c0 = coefficient(n, 0);
  if (s.child_index == 0) {
    s.previous = u;
    s.value = c0 * u;
    ++s.child_index;
    return;
  }
  double const c1 = coefficient(n, 1);
  diffI const b = c1 * u;
  // Copies of the first argument's value and derivative, needed after s.value is replaced by the
  // angle.
  interval const a0 = s.value[0], a1 = s.value[1];
  interval const D = sqr(a0) + sqr(b[0]);
  // This is D' / D. With it the derivative of b / D is (b' - b D' / D) / D, and that of a / D has
  // the same form.
  interval const relative_change = (2.0 * (a0 * a1 + b[0] * b[1])) / D;
  partial(0) = c0 * (b[0] / D);
  partial(1) = (-c1) * (a0 / D);
  second(0) = c0 * ((b[1] - b[0] * relative_change) / D);
  second(1) = (-c1) * ((a1 - a0 * relative_change) / D);
  s.value = atan2(s.value, b);
  intersect(s.value);
  ++s.child_index;
}

// x exp(c x) and -2 sinh(c sqrt(x)) / sqrt(x): value, first and second
// derivative are enclosed directly over the child's range.
void ihessForwardEvaluator::combine_special(expression_node const& n, diffI const& u) {
  auto& s = eval_data;
  double const c = coefficient(n, 0);
  bool const is_xexp = n.function_type == EXPRINFO_XEXP;
  interval const y = is_xexp ? xexp_range(u[0], c) : sinhsqrt_range(u[0], c);
  interval const y1 =
      is_xexp ? xexp_derivative_range(u[0], c) : sinhsqrt_derivative_range(u[0], c);
  interval const y2 = is_xexp ? xexp_second_derivative_range(u[0], c)
                              : sinhsqrt_second_derivative_range(u[0], c);
  diffI v(s.value.deg());
  v[0] = y;
  // Chain rule: y1 is the derivative with respect to the child, u[1] the child's change along the
  // direction.
  v[1] = y1 * u[1];
  // Higher coefficients would need higher derivatives; leaving them
  // unbounded keeps the number an enclosure at any degree.
  for (int k = 2; k <= v.deg(); ++k) v[k] = entire();
  intersect(v);
  s.value = v;
  partial(0) = y1;
  second(0) = y2 * u[1];
}

// (a - b + c)^2 + 4ab over the three children a, b, c.
void ihessForwardEvaluator::combine_asqr(expression_node const&, diffI const& u) {
  auto& s = eval_data;
  int const i = s.child_index++;
  if (i == 0) {
    // Nothing can be computed until all three operands are there: a waits in first_operand and b
    // in s.value.
    s.first_operand = u;
    return;
  }
  if (i == 1) {
    s.value = u;
    return;
  }
  diffI const& a = s.first_operand;
  diffI const b = s.value;
  diffI const& c = u;
  diffI v(b.deg());
  // One enclosure of the whole expression, in place of adding separately rounded and widened
  // terms.
  v[0] = asqr_range(a[0], b[0], c[0]);
  intersect(v);
  // Expanding 2 (a - b + c) + 4 b gives 2 (a + b + c), so each operand occurs once and the
  // interval gets no wider than needed. The other two partials are simplified in the same way.
  partial(0) = 2.0 * ((a[0] + b[0]) + c[0]);
  partial(1) = 2.0 * ((a[0] + b[0]) - c[0]);
  partial(2) = 2.0 * ((a[0] - b[0]) + c[0]);
  v[1] = partial(0) * a[1] + partial(1) * b[1] + partial(2) * c[1];
  for (int k = 2; k <= v.deg(); ++k) v[k] = entire();
  // The partials are linear in a, b and c, so their derivatives are the same expressions in the
  // operands' derivatives.
  second(0) = 2.0 * ((a[1] + b[1]) + c[1]);
  second(1) = 2.0 * ((a[1] + b[1]) - c[1]);
  second(2) = 2.0 * ((a[1] - b[1]) + c[1]);
  s.value = v;
}

}  // namespace zeph
