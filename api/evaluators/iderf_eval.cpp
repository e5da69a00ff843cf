/*
 * Encloses a node's value and its sparse gradient over a box in one bottom-up walk. On entry a
 * node is refused, answered by its user callback, or given a starting value and an empty gradient;
 * each child's result is then folded in by the chain rule, with the running value and the child's
 * number kept in eval_data between calls. A sum on a flat walk can skip the child-by-child path
 * and gather its terms at once in a per-thread row. The result is moved out at the end, so an
 * evaluator is spent once it has been asked for it.
 */
#include "api/evaluators/iderf_eval.hpp"

#include <algorithm>
#include <utility>

#include "api/evaluators/flat_walk.hpp"
#include "api/evaluators/iderf_refusals.hpp"
#include "api/evaluators/kind_checks.hpp"
#include "api/evaluators/linear_form.hpp"
#include "api/evaluators/node_math.hpp"
#include "api/evaluators/user_callbacks.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"

namespace zeph {
namespace {

using gradient_type = linalg::sparse_vector<interval>;

interval same(interval const& x) { return x; }

// Only addresses are kept, so the box, the ranges and the model must outlive the evaluator.
iderf_eval_type initial_state(std::vector<interval> const& box,
                              std::vector<interval> const& ranges, zeph::model const& m) {
  iderf_eval_type s;
  s.box = &box;
  s.ranges = &ranges;
  s.model = &m;
  return s;
}

}  // namespace

iderf_eval::iderf_eval(std::vector<interval> const& box, std::vector<interval> const& ranges,
                       zeph::model const& m, variable_indicator const* changed)
    : cached_forward_evaluator_base(initial_state(box, ranges, m), changed) {}

iderf_eval& iderf_eval::report_reach(node_value::reach& worst) {
  eval_data.worst_reach = &worst;
  return *this;
}

std::optional<iderf_ret_type> iderf_eval::walk_flat(model::walker const& w) {
  return zeph::walk_flat(*this, *eval_data.model, w, eval_data.box->size());
}

// Must stay in step with combine and combine_unary: a kind listed here without a rule there would
// end in a programming error during the walk. A node with user evaluators is left out even if its
// kind is listed, because start_node does not look at callbacks.
bool iderf_eval::computes_flat(expression_node const& n) {
  switch (n.function_type) {
    case EXPRINFO_CONSTANT: case EXPRINFO_VARIABLE: case EXPRINFO_SUM: case EXPRINFO_LINEAR:
    case EXPRINFO_PROD: case EXPRINFO_DIV: case EXPRINFO_RECIPROCAL: case EXPRINFO_SQUARE:
    case EXPRINFO_SQRT: case EXPRINFO_IPOW: case EXPRINFO_EXP: case EXPRINFO_LOG:
    case EXPRINFO_SIN: case EXPRINFO_COS: case EXPRINFO_GAUSS:
      return n.user_evaluators == nullptr && arity_fits(n) && parameters_fit(n);
    default:
      return false;  // refused kinds, user kinds and those without a rule
  }
}

model::walker iderf_eval::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

// No stored result is looked up for these two kinds. They refer to data held by the model, not to
// children, so retrieve_from_cache computes a linear row on the spot and raises for QUAD.
bool iderf_eval::is_cached(expression_node const& n) {
  return n.function_type == EXPRINFO_LIN || n.function_type == EXPRINFO_QUAD;
}

int iderf_eval::initialize(expression_node const& n) {
  auto& s = eval_data;
  refuse_for_forward_gradient(n);
  // The callback delivers value and gradient together, so nothing is left to fold in; the return
  // value 0 sets this case apart from the 1 of a node that still needs its children.
  if (auto callback = user_callback_for<iderf_eval_callback>(n, iderf_eval_slot)) {
    iderf_ret_type r = callback(*s.box, changed_vars);
    s.value = r.value;
    g() = std::move(r.gradient);
    return 0;
  }
  start_node(n);
  return 1;
}

void iderf_eval::start_node(expression_node const& n) {
  auto& s = eval_data;
  s.child_index = 0;
  // The node's constant goes in before the first child: with nd = 5 a sum starts at [5,5] and adds
  // to it, with nd = 2 a product starts at [2,2] and multiplies it, and a quotient starts from its
  // numerator's factor. The kinds left to the default get their whole value in combine.
  switch (n.function_type) {
    case EXPRINFO_SUM:
    case EXPRINFO_PROD:
    case EXPRINFO_RECIPROCAL:
    case EXPRINFO_DIV:
      s.value = interval(n.params.nd());
      break;
    case EXPRINFO_LINEAR:
      s.value = interval(0.0);
      break;
    default:
      break;
  }
  g().reset(static_cast<int>(s.model->number_of_variables()));
}

void iderf_eval::store_result(iderf_ret_type& slot) {
  slot.value = eval_data.value;
  // After the swap g() holds the slot's old entries, which mean nothing for the next node;
  // start_node resets them before they can be read.
  std::swap(slot.gradient, g());
}

void iderf_eval::retrieve_from_cache(expression_node const& n) {
  if (n.function_type == EXPRINFO_QUAD) throw nyi_exception("iderf_evaluator: QUAD");
  auto& s = eval_data;
  s.value = interval(0.0);
  g().reset(static_cast<int>(s.model->number_of_variables()));
  // The value is the sum of a times the box entry, and the partial for variable j is a itself. The
  // gradient entry is assigned, not added to, so a row must name a variable at most once.
  for_each_linear_entry(*s.model, n.params.nn(), [&](int j, double a) {
    s.value = s.value + s.box->at(static_cast<std::size_t>(j)) * a;
    g()[j] = interval(a);
  });
}

namespace {

// A sum's gradient gathered in a row by variable number: each partial takes
// the children's terms in their order, as adding each child's sparse
// gradient in turn does, without searching the sparse one for every entry
// (a sum of hundreds of terms was most of a gradient walk). Beside it, the
// children's values side by side, for the sum's value.
struct dense_gradient {
  // Indexed by variable number. An entry counts only while held is 1 at the same place, so
  // intervals of an earlier sum may stay behind unread.
  std::vector<interval> row;
  std::vector<char> held;
  std::vector<int> touched;
  std::vector<interval> terms;

  // No entry held (a gathering cut short leaves some).
  void clear() {
    // Walking the touched list keeps the cost at the number of entries used, not the number of
    // variables in the model.
    for (int i : touched) held[static_cast<std::size_t>(i)] = 0;
    touched.clear();
    terms.clear();
  }
  void add(int i, interval const& y) {
    auto const k = static_cast<std::size_t>(i);
    if (k >= held.size()) {
      held.resize(k + 1, 0);
      row.resize(k + 1);
    }
    if (held[k] == 0) {
      held[k] = 1;
      row[k] = y;
      touched.push_back(i);
    } else {
      row[k] = row[k] + y;
    }
  }
  // The entries, in rising order, into g.
  void copy_into(gradient_type& g) {
    std::sort(touched.begin(), touched.end());
    g.reserve(touched.size());
    for (int i : touched) g[i] = row[static_cast<std::size_t>(i)];
  }
};

}  // namespace

bool iderf_eval::update_all(expression_node const& n, iderf_ret_type const* results, unsigned const* in) {
  if (!node_value::is_sum(n.function_type)) return false;
  auto& s = eval_data;
  // Kept per thread so that its arrays are allocated once and reused by later sums. Sharing it is
  // possible because the children's results are complete before gathering starts, so no two sums
  // gather at the same time on one thread.
  thread_local dense_gradient gathered;
  gathered.clear();
  // The value is the fold of combine, child by child, in one call.
  for (unsigned k = 0; k < n.n_children; ++k) gathered.terms.push_back(results[in[k]].value);
  s.value = sum_of_terms(s.value, n.coeffs.data(), n.n_children, gathered.terms.data());
  for (unsigned k = 0; k < n.n_children; ++k) {
    iderf_ret_type const& r = results[in[k]];
    double const c = n.coeffs.at(k);
    auto const& idx = r.gradient.indices();
    auto const& val = r.gradient.values();
    for (std::size_t e = 0; e < idx.size(); ++e) {
      interval const y = node_value::point_times(c, val[e]);
      // A term that is exactly zero, as from a zero coefficient, makes no entry, which keeps the
      // gradient sparse.
      if (!linalg::element<interval>::is_zero(y)) gathered.add(idx[e], y);
    }
  }
  gathered.copy_into(g());
  // Leaves the same state behind as one update per child would.
  s.child_index = static_cast<int>(n.n_children);
  if (s.cache != nullptr) (*s.cache)[n.node_num] = {s.value, g()};
  return true;
}

int iderf_eval::update(expression_node const& n, iderf_ret_type const& r) {
  // combine reads child_index as the number of the child being folded in, counted from 0, so it
  // may grow only afterwards.
  combine(n, r);
  auto& s = eval_data;
  ++s.child_index;
  if (s.cache != nullptr) (*s.cache)[n.node_num] = {s.value, g()};
  return 0;
}

// Takes over a result as it stands, with no node whose rule could change it.
int iderf_eval::update(iderf_ret_type const& r) {
  eval_data.value = r.value;
  g() = r.gradient;
  return 0;
}

void iderf_eval::calculate(expression_node const& n) { intersect(n); }

// A walk asks each evaluator copy for its result once, as the copy's last
// act, so the gradient moves out instead of being copied per node.
iderf_ret_type iderf_eval::calculate_value(bool) { return {eval_data.value, std::move(g())}; }

// Narrows the value by both the node's own bounds and the range given for its number, and only
// when intersect_bounds is set. The gradient is left as it is.
void iderf_eval::intersect(expression_node const& n) {
  auto& s = eval_data;
  if (!s.intersect_bounds) return;
  s.value.intersectwith(n.bounds);
  s.value.intersectwith((*s.ranges)[n.node_num]);
}

void iderf_eval::combine(expression_node const& n, iderf_ret_type const& r) {
  auto& s = eval_data;
  interval const& x = r.value;
  gradient_type const& gx = r.gradient;
  switch (n.function_type) {
    case EXPRINFO_CONSTANT:
      s.value = interval(n.params.nd());
      return;
    case EXPRINFO_VARIABLE: {
      int const v = n.params.nn();
      if (v < 0 || static_cast<std::size_t>(v) >= s.box->size())
        throw api_exception(api_data_error,
                            "iderf_evaluator: variable " + convert_to_str(v) + " is not in the box");
      s.value = (*s.box)[static_cast<std::size_t>(v)];
      g()[v] = interval(1.0);
      return;
    }
    case EXPRINFO_SUM:
    case EXPRINFO_LINEAR: {
      double const c = n.coeffs.at(static_cast<std::size_t>(s.child_index));
      s.value = s.value + c * x;
      g().add_mapped(gx, [c](interval const& e) { return node_value::point_times(c, e); });
      return;
    }
    case EXPRINFO_PROD:
      // Product rule d(p x) = x dp + p dx, where p is the product so far, so s.value must not be
      // multiplied by x until the merge is done. The merge reads g() while it writes, hence the
      // spare gradient and the swap. With p = 6, dp = 2 and a new factor x = 5, the old entry
      // becomes 10, the new one 6, and the value 30.
      linalg::merge_into(spare_.entries, g(), [&x](interval const& e) { return x * e; }, gx,
                         [&s](interval const& e) { return s.value * e; }, same);
      std::swap(g(), spare_.entries);
      s.value = s.value * x;
      // A product of the form x log(c x) has a direct enclosure that avoids treating its two
      // factors as independent. It needs the factor at place f; if that is the first one it has to
      // be held, since it is no longer at hand when the second child arrives.
      if (const int f = node_value::xlog_factor(n); f >= 0) {
        if (s.child_index == 0) s.held = x;
        else s.value.intersectwith(node_value::xlog_product(n, f == 0 ? s.held : x));
      }
      return;
    case EXPRINFO_DIV:
      return combine_quotient(n, r);
    default:
      return combine_unary(n, r);
  }
}

void iderf_eval::combine_unary(expression_node const& n, iderf_ret_type const& r) {
  auto& s = eval_data;
  interval const& x = r.value;
  // Taken from the child's range before the rule is applied, so it speaks of the argument and not
  // of the result.
  node_value::raise_reach(s.worst_reach, node_value::unary_reach(n, x));
  if (n.function_type == EXPRINFO_RECIPROCAL) {
    double const nd = n.params.nd();
    s.value = s.value / x;
    linalg::scale_into(g(), -nd / sqr(x), r.gradient);
    return;
  }
  double const c = n.coeffs.at(0);
  // Only the kinds of the form f(c x + nd) carry a double parameter.
  bool const shifted = n.function_type != EXPRINFO_IPOW && n.function_type != EXPRINFO_GAUSS;
  // For the other two kinds y is a dummy that their cases do not read.
  interval const y = shifted ? c * x + n.params.nd() : interval(0.0);
  interval factor;
  switch (n.function_type) {
    case EXPRINFO_SQUARE:
      s.value = sqr(y);
      factor = y * (2.0 * c);
      break;
    case EXPRINFO_SQRT:
      s.value = sqrt(y);
      // Reuses the root just computed: the derivative of sqrt(c x + nd) is c / (2 sqrt(c x + nd)).
      factor = c / (2.0 * s.value);
      break;
    case EXPRINFO_IPOW: {
      int const e = n.params.nn();
      s.value = __power(c, x, e);
      // The node is (c x)^e with derivative e c (c x)^(e-1). For c = 2, e = 3 and x = [1,2] the
      // value is [8,64] and the factor [4,16] * 2 * 3 = [24,96]. Writing 1LL widens the exponent,
      // so e - 1 cannot overflow for the smallest int.
      factor = (__power(c, x, e - 1LL) * c) * double(e);
      break;
    }
    case EXPRINFO_EXP:
      s.value = exp(y);
      factor = s.value * c;
      break;
    case EXPRINFO_LOG:
      s.value = log(y);
      factor = c / y;
      break;
    case EXPRINFO_SIN:
      s.value = sin(y);
      factor = c * cos(y);
      break;
    case EXPRINFO_COS:
      s.value = cos(y);
      factor = (-c) * sin(y);
      break;
    case EXPRINFO_GAUSS: {
      std::vector<double> const& d = n.params.d();
      if (d.size() < 2)
        throw api_exception(api_data_error, "iderf_evaluator: EXPRINFO_GAUSS needs two parameters");
      interval const z = (c * x - d[0]) / d[1];
      s.value = gauss(z);
      factor = (((-2.0 * c) * s.value) * z) / d[1];
      break;
    }
    default:
      // Kind 0 and the refused kinds never get here (see initialize).
      throw api_exception(api_programming_error, "Programming error");
  }
  // The cases above set only the outer derivative; multiplying the child's entries by it completes
  // the chain rule for all of them.
  linalg::scale_into(g(), factor, r.gradient);
}

// nd x_0 / x_1 / x_2 ...: each further divisor follows the quotient rule
// d(p / x) = (dp - (p / x) dx) / x.
void iderf_eval::combine_quotient(expression_node const& n, iderf_ret_type const& r) {
  auto& s = eval_data;
  interval const& x = r.value;
  // The first child is the numerator: it multiplies nd, and being no divisor it reports no reach.
  if (s.child_index == 0) {
    s.value = s.value * x;
    linalg::scale_into(g(), interval(n.params.nd()), r.gradient);
    return;
  }
  node_value::raise_reach(s.worst_reach, node_value::divisor_reach(x));
  s.value = s.value / x;
  // The node's bounds hold the whole quotient, not a partial one before the
  // last divisor.
  if (static_cast<unsigned>(s.child_index) + 1 == n.n_children) intersect(n);
  // Formed after the narrowing, so the tighter quotient also tightens the gradient. For nd = 1,
  // x_0 = 6 and x_1 = 2 the quotient is 3, and the partials come out as 1 / 2 = 0.5 and -3 / 2 =
  // -1.5.
  interval const minus_quotient = -s.value;
  linalg::merge_into(spare_.entries, g(), same, r.gradient,
                     [&minus_quotient](interval const& e) { return minus_quotient * e; },
                     [&x](interval const& e) { return e / x; });
  std::swap(g(), spare_.entries);
}

}  // namespace zeph
