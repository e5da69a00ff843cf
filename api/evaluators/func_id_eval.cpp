/*
 * Computes an interval enclosure for a node from its children's ranges and, in the same pass, the
 * partials with respect to those children. A node is reused from memo_ or the external cache,
 * evaluated as a linear form, computed by a user callback, or set up by initialize(n) and folded
 * child by child through update and combine. The fold's state sits in child_index and scratch
 * between calls, so children must arrive in order. Several partials are built from the value after
 * it has been narrowed by the node's known range, which makes the order of intersect and the
 * partial formulas matter.
 */
#include "api/evaluators/func_id_eval.hpp"

#include <cfloat>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/kind_checks.hpp"
#include "api/evaluators/linear_form.hpp"
#include "api/evaluators/node_math.hpp"
#include "api/evaluators/node_value.hpp"
#include "api/evaluators/truth_tests.hpp"
#include "api/evaluators/user_callbacks.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"

namespace zeph {
namespace {

const std::string prefix = "func_id_evaluator: ";

}  // namespace

// The vectors, the store and the model are held by pointer and must outlive the evaluator. A null
// cache switches off only the external cache; memo_ works regardless.
func_id_eval::func_id_eval(std::vector<interval> const& box,
                           std::vector<interval> const& ranges,
                           std::vector<interval>* cache, partials_store& partials,
                           zeph::model const& m, variable_indicator const* changed,
                           bool intersect_ranges)
    : cached_forward_evaluator_base(
          func_id_eval_type{&box, &ranges, cache, &partials, &m, {}, interval(0.0), 0,
                            intersect_ranges},
          changed),
      memo_(pooled_walk_memo<interval>()) {}

model::walker func_id_eval::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

// LIN and QUAD are claimed unconditionally because retrieve_from_cache is where they are evaluated
// or rejected, without a visit to children. Other nodes need two parents and one child, the same
// test update applies before it writes the cache.
bool func_id_eval::is_cached(expression_node const& n) {
  if (n.function_type == EXPRINFO_LIN || n.function_type == EXPRINFO_QUAD) return true;
  if (n.n_parents < 2 || n.n_children < 1) return false;
  if (memo_->find(n.node_num) != nullptr) return true;
  // An external entry may stem from an earlier walk, so it has to pass variable_test; a memo hit
  // above needs no such test.
  return eval_data.cache != nullptr && variable_test(n);
}

// No partials are written on this path. For a reused node the store must therefore still hold the
// partials from the walk that computed its value.
void func_id_eval::retrieve_from_cache(expression_node const& n) {
  auto& d = eval_data;
  if (n.function_type == EXPRINFO_LIN) {
    d.value = linear_form_range(*d.model, n.params.nn(), *d.box);
  } else if (n.function_type == EXPRINFO_QUAD) {
    throw nyi_exception(prefix + "QUAD");
  } else if (interval const* known = memo_->find(n.node_num)) {
    d.value = *known;
    from_memo_ = true;
    return;
  } else {
    d.value = (*d.cache)[n.node_num];
  }
  // Linear forms and external cache entries are narrowed by the node's present range; a memo value
  // has already returned as it was stored.
  intersect(n);
}

// With intersect_ranges set, ranges needs an entry at node_num, as the index is not checked. A
// value [2, 8] with node range [0, 5] becomes [2, 5].
void func_id_eval::intersect(expression_node const& n) {
  if (eval_data.intersect_ranges) eval_data.value.intersectwith((*eval_data.ranges)[n.node_num]);
}

void func_id_eval::clear_partials(expression_node const& n) {
  auto& p = partials_of(n);
  // The slot ends up with exactly n_children entries, which combine_norm relies on when it scales
  // the whole vector.
  p.assign(n.n_children, interval(0.0));
}

int func_id_eval::initialize(expression_node const& n) {
  auto& d = eval_data;
  d.child_index = 0;
  const int kind = n.function_type;
  // partials_of indexes without a check, so the store has to grow first. Growing can move the
  // slots, so no reference from partials_of may be kept across this line.
  if (n.node_num >= d.partials->size()) d.partials->resize(n.node_num + 1);
  if (kind > 0) {
    auto cb = user_callback_for<func_id_eval_callback>(n, func_id_eval_slot);
    if (!cb) throw nyi_exception(prefix + "user function without callback");
    // The callback receives the slot as it stands, neither sized nor zeroed, and works from the
    // node ranges instead of the box. It has to supply one partial per child, or the backward
    // sweep rejects the node.
    d.value = cb(*d.ranges, changed_vars, partials_of(n));
    return 0;
  }
  reject_unsupported_kind(prefix, kind);
  check_arity(prefix, n);
  // Children a node does not combine (passed over, or after a stop) have a
  // zero partial, never one left from an earlier walk.
  clear_partials(n);
  // Start values suit the fold: 1 for conditions that children can only refute, 0 for sums and
  // counts, the constant nd where it takes part in the result. Kinds that fall to the default
  // assign the value themselves while combining.
  switch (kind) {
    case EXPRINFO_IN: case EXPRINFO_AND: case EXPRINFO_NOGOOD: case EXPRINFO_ALLDIFF:
      d.value = interval(1.0);
      break;
    case EXPRINFO_LINEAR: case EXPRINFO_SCPROD: case EXPRINFO_IF: case EXPRINFO_OR:
    case EXPRINFO_NOT: case EXPRINFO_COUNT: case EXPRINFO_LEVEL: case EXPRINFO_NORM:
      d.value = interval(0.0);
      break;
    case EXPRINFO_MAX: case EXPRINFO_MIN: case EXPRINFO_SUM: case EXPRINFO_PROD:
    case EXPRINFO_RECIPROCAL: case EXPRINFO_DIV:
      d.value = interval(n.params.nd());
      break;
    default:
      break;
  }
  // Until some child takes over a maximum or minimum, child 0 stands as the deciding one;
  // combine_max moves the index.
  d.scratch.index = 0;
  if (kind == EXPRINFO_ALLDIFF || kind == EXPRINFO_LEVEL) {
    d.scratch.terms.clear();
    d.scratch.terms.reserve(n.n_children);
  }
  return 1;
}

void func_id_eval::calculate(expression_node const& n) {
  if (!from_memo_ && n.n_parents >= 2) memo_->store(n.node_num, eval_data.value);
}

int func_id_eval::update(interval const& r) {
  eval_data.value = r;
  return 0;
}

int func_id_eval::update(expression_node const& n, interval const& r) {
  // User functions got their value in initialize(n), so nothing is folded for them.
  if (n.function_type >= 0) return 0;
  const int result = combine(n, r);
  auto& d = eval_data;
  // Written after each combined child, so the entry is an unfinished fold until the last child or
  // an early stop.
  if (d.cache && n.n_parents >= 2 && n.n_children >= 1) (*d.cache)[n.node_num] = d.value;
  return result;
}

int func_id_eval::combine(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  interval& v = d.value;
  const unsigned k = d.child_index;
  // Leaves and other nodes may carry no coefficients; 1.0 then avoids reading past the end of
  // coeffs.
  const double c = n.coeffs.empty() ? 1.0 : n.coeffs[k];
  auto& p = partials_of(n);
  const bool last = k + 1 == n.n_children;
  switch (n.function_type) {
    case EXPRINFO_CONSTANT:
      v = interval(n.params.nd());
      return 0;
    case EXPRINFO_VARIABLE: {
      const int nn = n.params.nn();
      // The sign is tested before the cast, since a negative index would turn into a huge unsigned
      // one.
      if (nn < 0 || static_cast<std::size_t>(nn) >= d.box->size())
        throw api_exception(api_data_error,
                            prefix + "variable " + convert_to_str(nn) + " is not in the box");
      v = (*d.box)[static_cast<std::size_t>(nn)];
      intersect(n);
      return 0;
    }
    case EXPRINFO_SUM: case EXPRINFO_LINEAR:
      v += c * r;
      p[k] = interval(c);
      break;
    // Here v is nd times the children before k, which is the partial for k so far; earlier
    // partials pick up the new factor. With nd = 2 and children 3, 5, 7 the partials go 2, then 10
    // and 6, then 70, 42 and 30, and v ends at 210. No division is involved, so factors containing
    // zero do no harm.
    case EXPRINFO_PROD:
      if (k == 0) {
        p[0] = interval(n.params.nd());
      } else {
        p[k] = v;
        for (unsigned i = k; i-- > 0;) p[i] *= r;
      }
      v *= r;
      if (const int f = node_value::xlog_factor(n); f >= 0) {
        // x log(c x) as one function (node_value::xlog_product).
        if (k == 0) d.scratch.term = r;
        else v.intersectwith(node_value::xlog_product(n, f == 0 ? d.scratch.term : r));
      }
      break;
    case EXPRINFO_MAX: case EXPRINFO_MIN:
      combine_max(n, r * c, interval(c), n.function_type == EXPRINFO_MAX);
      break;
    case EXPRINFO_MONOME:
      combine_monome(n, r);
      break;
    // Children come in pairs whose products are summed; an even child only waits in scratch.
    // Coefficients 2, 3 and values 5, 7 give terms 10 and 21, so v grows by 210 and the partials
    // are 21 * 2 = 42 and 10 * 3 = 30.
    case EXPRINFO_SCPROD: {
      const interval t = c * r;
      if (k % 2 == 0) {
        d.scratch.term = t;
      } else {
        v += d.scratch.term * t;
        p[k] = d.scratch.term * c;
        p[k - 1] = t * n.coeffs[k - 1];
      }
      break;
    }
    case EXPRINFO_NORM:
      combine_norm(n, r);
      break;
    case EXPRINFO_POW:
      combine_pow(n, r);
      break;
    case EXPRINFO_DIV:
      combine_div(n, r);
      if (k == 1 && node_value::log_ratio_due(r, v)) narrow_log_ratio(n, *d.box, *d.model, v);
      break;
    // Child 0 is the ordinate and child 1 the abscissa. Both partials share the divisor y^2 + x^2,
    // taken over the scaled terms, so each has its own coefficient as a factor.
    case EXPRINFO_ATAN2: {
      const interval t = r * c;
      if (k == 0) {
        v = t;
        d.scratch.term = t;
      } else {
        interval const& y = d.scratch.term;
        v = atan2(y, t);
        intersect(n);
        const interval a = sqr(y) + sqr(t);
        p[0] = (n.coeffs[0] * t) / a;
        p[1] = ((-c) * y) / a;
      }
      break;
    }
    case EXPRINFO_ASQR:
      combine_asqr(n, r);
      break;
    case EXPRINFO_RECIPROCAL: case EXPRINFO_SQUARE: case EXPRINFO_SQRT:
    case EXPRINFO_ABS: case EXPRINFO_IPOW: case EXPRINFO_EXP: case EXPRINFO_LOG:
    case EXPRINFO_SIN: case EXPRINFO_COS: case EXPRINFO_GAUSS: case EXPRINFO_XEXP:
    case EXPRINFO_SINHSQRT:
      combine_unary(n, r);
      // A single child needs no advance of child_index, and combine_unary has done the
      // intersecting.
      return 0;
    default:
      return combine_truth(n, r);
  }
  ++d.child_index;
  // The kinds excluded here deal with the node range in their own branch or helper. The others are
  // narrowed only after the last child, since an unfinished sum or product is not yet bounded by
  // that range.
  if (last && n.function_type != EXPRINFO_ATAN2 && n.function_type != EXPRINFO_POW &&
      n.function_type != EXPRINFO_DIV && n.function_type != EXPRINFO_ASQR &&
      n.function_type != EXPRINFO_NORM)
    intersect(n);
  return 0;
}

// Kinds of one child: value and derivative of f(c_0 x_0 + nd) and friends.
void func_id_eval::combine_unary(expression_node const& n, interval const& r) {
  auto& v = eval_data.value;
  auto& p0 = partials_of(n)[0];
  const double c = n.coeffs[0];
  // Only the kinds of f(c x + nd) hold a double parameter.
  auto shifted = [&] { return c * r + n.params.nd(); };
  switch (n.function_type) {
    case EXPRINFO_RECIPROCAL: {
      const double nd = n.params.nd();
      // v starts at nd, so this gives nd / r, and the derivative -nd / r^2 can be written -v^2 /
      // nd. For nd = 6 and r = 2, v is 3 and the partial -1.5.
      v = v * (1.0 / r);
      intersect(n);
      // A zero numerator makes the node the constant 0.
      p0 = nd == 0.0 ? interval(0.0) : ((-v) * v) / nd;
      return;
    }
    case EXPRINFO_SQUARE: {
      const interval u = shifted();
      v = sqr(u);
      intersect(n);
      p0 = (2.0 * u) * c;
      return;
    }
    case EXPRINFO_SQRT: {
      const interval u = shifted();
      v = sqrt(u);
      intersect(n);
      p0 = (0.5 * c) / v;
      return;
    }
    case EXPRINFO_ABS: {
      const interval u = shifted();
      v = abs(u);
      intersect(n);
      p0 = sign_range(u) * c;
      return;
    }
    case EXPRINFO_EXP: {
      const interval u = shifted();
      v = exp(u);
      intersect(n);
      p0 = v * c;
      return;
    }
    case EXPRINFO_LOG: {
      const interval u = shifted();
      v = log(u);
      intersect(n);
      p0 = c / u;
      return;
    }
    case EXPRINFO_SIN: {
      const interval u = shifted();
      v = sin(u);
      intersect(n);
      p0 = c * cos(u);
      return;
    }
    case EXPRINFO_COS: {
      const interval u = shifted();
      v = cos(u);
      intersect(n);
      p0 = (-c) * sin(u);
      return;
    }
    case EXPRINFO_GAUSS: {
      auto const& g = n.params.d();
      const interval q = (c * r - g.at(0)) / g.at(1);
      v = gauss(q);
      intersect(n);
      // This is the derivative of exp(-q^2) with respect to x, where the inner slope is c divided
      // by the second parameter.
      p0 = (((-2.0 * c) * v) * q) / g.at(1);
      return;
    }
    case EXPRINFO_XEXP:
      v = xexp_range(r, c);
      intersect(n);
      p0 = xexp_derivative_range(r, c);
      return;
    case EXPRINFO_SINHSQRT:
      v = sinhsqrt_range(r, c);
      intersect(n);
      p0 = sinhsqrt_derivative_range(r, c);
      return;
    default: {  // EXPRINFO_IPOW
      const int e = n.params.nn();
      // The power is the constant 1 whatever the child's range is, so the general derivative
      // formula is not evaluated.
      if (e == 0) {
        v = interval(1.0);
        p0 = interval(0.0);
        return;
      }
      const interval w = c * r;
      // Squaring the reciprocal lets the partial -2 c / w^3 be formed from inv and the narrowed v
      // without another power.
      if (e == -2) {
        const interval inv = 1.0 / w;
        v = sqr(inv);
        intersect(n);
        p0 = ((-2.0 * inv) * v) * c;
        return;
      }
      v = __power(c, r, e);
      intersect(n);
      if (e == 1) p0 = interval(c);
      else if (e == 2) p0 = (2.0 * w) * c;
      else if (e == -1) p0 = -(v * v) * c;
      else p0 = (e * wide_power(w, e - 1LL)) * c;
      return;
    }
  }
}

// MAX and MIN (and NORM with infinite p): the partial is the coefficient for
// the child that certainly decides the node, between 0 and it for children
// that may decide it, 0 for children that cannot.
void func_id_eval::combine_max(expression_node const& n, interval const& t,
                               interval const& coeff, bool maximum) {
  auto& d = eval_data;
  auto& p = partials_of(n);
  interval& v = d.value;
  const unsigned k = d.child_index;
  // Both tests are strict, so ranges that merely touch count as undecided and keep a partial that
  // includes 0.
  const bool dominates = maximum ? t.inf() > v.sup() : t.sup() < v.inf();
  const bool dominated = maximum ? v.inf() > t.sup() : t.inf() > v.sup();
  if (dominates) {
    for (unsigned i = 0; i < k; ++i) p[i] = interval(0.0);
    p[k] = coeff;
    v = t;
    d.scratch.index = k;
  } else if (dominated) {
    p[k] = interval(0.0);
  } else {
    // The previous leader loses its certainty too. For a maximum with unit coefficients, [1, 2]
    // followed by [1.5, 3] leaves both partials at [0, 1] and the value at [1.5, 3].
    p[k] = hull_with_zero(coeff);
    p[d.scratch.index] = hull_with_zero(p[d.scratch.index]);
    v = maximum ? imax(v, t) : imin(v, t);
  }
}

// Folds the factors (c_k x_k)^e_k as PROD does. For x_0^2 x_1^3 at 3 and 2, child 0 gives value 9
// and partial 6; child 1 brings the factor 8, so the partials become 48 and 9 * 3 * 4 = 108 and
// the value 72.
void func_id_eval::combine_monome(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  auto& p = partials_of(n);
  const unsigned k = d.child_index;
  const double c = n.coeffs[k];
  const int e = n.params.n().at(k);
  // The first child must assign the value, because initialize(n) leaves it untouched for this
  // kind.
  if (k == 0) {
    d.value = e == 0 ? interval(1.0) : __power(c, r, e);
    p[0] = e == 0 ? interval(0.0) : (e * c) * __power(c, r, e - 1LL);
    return;
  }
  // A zero exponent contributes the factor 1, so the value and the earlier partials stay as they
  // are.
  if (e == 0) {
    p[k] = interval(0.0);
    return;
  }
  const interval w = __power(c, r, e);
  p[k] = (d.value * e) * (__power(c, r, e - 1LL) * c);
  for (unsigned i = k; i-- > 0;) p[i] *= w;
  d.value *= w;
}

// Finite p: d/dx_k (sum |c_i x_i|^p)^(1/p) = |c_k x_k|^(p-1) sign(c_k x_k) c_k
// times (sum)^(1/p - 1). Infinite p: the maximum of |c_i x_i|.
void func_id_eval::combine_norm(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  auto& p = partials_of(n);
  const unsigned k = d.child_index;
  const double c = n.coeffs[k];
  const double pe = n.params.nd();
  const interval term = c * r;
  const interval slope = sign_range(term) * c;
  const interval u = abs(term);
  // Only an infinite exponent exceeds DBL_MAX. The value then starts from 0, which no absolute
  // term can undercut.
  if (pe > DBL_MAX) {
    combine_max(n, u, slope, true);
  } else {
    d.value += pow(u, interval(pe));
    p[k] = pow(u, interval(pe) - 1.0) * slope;
  }
  if (k + 1 < n.n_children) return;
  if (pe <= DBL_MAX) {
    // The scale needs the plain sum of powers, so it is taken before the root replaces it. For p =
    // 2 and terms 3, 4 the sum is 25, the scale 0.2, the partials 0.6 and 0.8, and the value 5.
    const interval w = pow(d.value, interval(1.0) / pe - 1.0);
    d.value = pow(d.value, interval(1.0) / pe);
    for (auto& pi : p) pi *= w;
  }
  intersect(n);
}

// Child 0 gives the base c_0 x_0 + nd, kept in scratch because both partials need it; child 1
// gives the exponent c_1 x_1.
void func_id_eval::combine_pow(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  auto& p = partials_of(n);
  const interval t = r * n.coeffs[d.child_index];
  if (d.child_index == 0) {
    d.value = t + n.params.nd();
    d.scratch.term = d.value;
    return;
  }
  interval const& b = d.scratch.term;
  // With an exponent of exactly 0 the value is 1 for the whole base range, so the base has no
  // influence, while the exponent's slope is log(b) times its coefficient.
  if (equals_point(t, 0.0)) {
    d.value = interval(1.0);
    p[0] = interval(0.0);
    p[1] = log(b) * n.coeffs[1];
    return;
  }
  d.value = pow(b, t);
  intersect(n);
  p[0] = (t * pow(b, t - 1.0)) * n.coeffs[0];
  p[1] = (log(b) * d.value) * n.coeffs[1];
}

// nd x_0 / x_1 / ... / x_m: the partial for x_0 is nd times the product of the
// reciprocals, for x_k (k >= 1) minus the value over x_k. The reciprocals wait
// in their slots until the value is known.
void func_id_eval::combine_div(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  auto& p = partials_of(n);
  const unsigned k = d.child_index;
  if (k == 0) {
    d.scratch.term = r;
    p[0] = interval(n.params.nd());
    return;
  }
  const interval w = 1.0 / r;
  p[0] *= w;
  p[k] = w;
  if (k + 1 < n.n_children) return;
  // By now p[0] is nd times all reciprocals. For 12 / 2 / 3 with nd = 1 it is 1/6, the value is 2,
  // and the loop below turns the reciprocals 1/2 and 1/3 into -1 and -2/3.
  d.value = d.scratch.term * p[0];
  intersect(n);
  for (unsigned i = 1; i <= k; ++i) p[i] = (-d.value) * p[i];
}

// The first two children are only parked, in scratch and in the value; everything is computed when
// the third arrives.
void func_id_eval::combine_asqr(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  const unsigned k = d.child_index;
  if (k == 0) {
    d.scratch.term = r;
    return;
  }
  if (k == 1) {
    d.value = r;
    return;
  }
  const interval a = d.scratch.term;
  // This has to be a copy, because the next line overwrites the value while the partials still
  // need the second child's range.
  const interval b = d.value;
  d.value = asqr_range(a, b, r);
  intersect(n);
  auto& p = partials_of(n);
  // The three partials are those of a^2 + b^2 + r^2 + 2(ab + ar - br). At 1, 2, 3 they are 12, 0
  // and 4.
  p[0] = 2.0 * ((a + b) + r);
  p[1] = 2.0 * ((a + b) - r);
  p[2] = 2.0 * ((a - b) + r);
}

}  // namespace zeph
