/*
 * Encloses the value of an expression graph over a box of variable ranges. For each node,
 * initialize sets a starting value, update folds in one child's range at a time through combine,
 * and calculate cuts the result with the node's bounds and remembers it for further parents. The
 * running value, the child counter and the scratch operands live in eval_data, so a node must be
 * started before its first child arrives. Alternatively a flat walk drives the same object, for
 * graphs made of the kinds computes_flat accepts. Some steps also report a reach to a caller who
 * asked for it.
 */
#include "api/evaluators/interval_eval.hpp"

#include <cfloat>

#include "api/evaluators/flat_walk.hpp"
#include "api/evaluators/kind_checks.hpp"
#include "api/evaluators/linear_form.hpp"
#include "api/evaluators/node_math.hpp"
#include "api/evaluators/node_value.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/evaluators/truth_tests.hpp"
#include "api/evaluators/user_callbacks.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"

namespace zeph {
namespace {

const std::string prefix = "int_evaluator: ";

// The sign is tested before the cast, because a negative number would turn into a huge index.
interval const& variable_range(std::vector<interval> const& box, int nn) {
  if (nn < 0 || static_cast<std::size_t>(nn) >= box.size())
    throw api_exception(api_data_error,
                        prefix + "variable " + convert_to_str(nn) + " is not in the box");
  return box[static_cast<std::size_t>(nn)];
}

}  // namespace

// Box, cache and model are kept as pointers, so they must outlive the evaluator and its walks. A
// null cache turns off the per-node record.
interval_eval::interval_eval(std::vector<interval> const& box,
                             std::vector<interval>* cache, zeph::model const& m,
                             variable_indicator const* changed,
                             bool intersect_bounds)
    : cached_forward_evaluator_base(
          interval_eval_type{&box, cache, &m, {}, interval(0.0), 0, intersect_bounds},
          changed) {}

// The memo is taken only by walks that need it: a flat walk computes every
// node once without it.
void interval_eval::start_walk() {
  if (!memo_) memo_ = pooled_walk_memo<interval>();
  memo_->start();
}

std::optional<interval> interval_eval::walk_flat(model::walker const& w) {
  return zeph::walk_flat(*this, *eval_data.model, w, eval_data.box->size());
}

std::optional<std::vector<interval>> interval_eval::walk_flat(std::vector<model::walker> const& roots) {
  return zeph::walk_flat_roots(*this, *eval_data.model, roots, eval_data.box->size());
}

// Answers false instead of throwing, also for a known kind whose child count or parameters do not
// fit; the refusals with a message are left to initialize.
bool interval_eval::computes_flat(expression_node const& n) {
  switch (n.function_type) {
    case EXPRINFO_CONSTANT: case EXPRINFO_VARIABLE: case EXPRINFO_SUM: case EXPRINFO_LINEAR:
    case EXPRINFO_PROD: case EXPRINFO_MAX: case EXPRINFO_MIN: case EXPRINFO_SCPROD:
    case EXPRINFO_MONOME: case EXPRINFO_NORM: case EXPRINFO_RECIPROCAL: case EXPRINFO_SQUARE:
    case EXPRINFO_SQRT: case EXPRINFO_ABS: case EXPRINFO_EXP: case EXPRINFO_LOG:
    case EXPRINFO_SIN: case EXPRINFO_COS: case EXPRINFO_IPOW: case EXPRINFO_GAUSS:
    case EXPRINFO_XEXP: case EXPRINFO_POW: case EXPRINFO_DIV: case EXPRINFO_ATAN2:
    case EXPRINFO_SINHSQRT: case EXPRINFO_ASQR:
      return n.user_evaluators == nullptr && arity_fits(n) && parameters_fit(n);
    default:
      return false;  // truth kinds, user kinds and those refused
  }
}

model::walker interval_eval::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

// LIN and QUAD claim to be cached so that retrieve_from_cache deals with them whole, without
// folding children. For other kinds only nodes with at least two parents are looked up, as
// calculate stores no others.
bool interval_eval::is_cached(expression_node const& n) {
  if (n.function_type == EXPRINFO_LIN || n.function_type == EXPRINFO_QUAD)
    return true;
  return n.n_parents >= 2 && memo_ && memo_->find(n.node_num) != nullptr;
}

void interval_eval::retrieve_from_cache(expression_node const& n) {
  auto& d = eval_data;
  if (n.function_type == EXPRINFO_LIN) {
    d.value = linear_form_range(*d.model, n.params.nn(), *d.box);
  } else if (n.function_type == EXPRINFO_QUAD) {
    throw nyi_exception(prefix + "QUAD");
  } else {
    d.value = *memo_->find(n.node_num);
    // Tells calculate that this value is already finished. The LIN branch leaves the flag alone,
    // because its range has yet to be cut with the bounds.
    from_memo_ = true;
  }
}

int interval_eval::initialize(expression_node const& n) {
  auto& d = eval_data;
  const int kind = n.function_type;
  if (kind > 0) {
    // Only the table's callback knows the function; the node's own default
    // i_evaluate stands for zero, an enclosure that would miss the true value.
    auto cb = user_callback_for<interval_eval_callback>(n, interval_eval_slot);
    if (!cb) throw nyi_exception(prefix + "user function without callback");
    d.value = cb(*d.box, changed_vars);
    // The callback computed the whole value from the box, so there is no child left to fold in;
    // built-in kinds return 1 instead.
    return 0;
  }
  reject_unsupported_kind(prefix, kind);
  check_arity(prefix, n);
  start_node(n);
  return 1;
}

// Sets the neutral start for the kind: 0 where children add up or one true child decides, 1 for
// conjunctions, and fold_start for the remaining folds. The counter must be reset here, since
// combine takes the child's position from it.
void interval_eval::start_node(expression_node const& n) {
  auto& d = eval_data;
  d.child_index = 0;
  const int kind = n.function_type;
  switch (kind) {
    case EXPRINFO_NORM: case EXPRINFO_IF: case EXPRINFO_OR: case EXPRINFO_NOT:
    case EXPRINFO_COUNT: case EXPRINFO_LEVEL:
      d.value = interval(0.0);
      break;
    case EXPRINFO_IN: case EXPRINFO_AND: case EXPRINFO_NOGOOD: case EXPRINFO_ALLDIFF:
      // ALLDIFF is a conjunction over all pairs: certainly true until a pair
      // is found that may coincide.
      d.value = interval(1.0);
      break;
    default:
      if (node_value::is_fold(kind)) d.value = node_value::fold_start<interval>(n);
      break;
  }
  if (kind == EXPRINFO_ALLDIFF || kind == EXPRINFO_LEVEL) {
    d.scratch.terms.clear();
    d.scratch.terms.reserve(n.n_children);
  }
}

int interval_eval::update(expression_node const& n, interval const& r) {
  const int result = combine(n, r);
  // The slot is rewritten after every child, so until the last one it holds a partial result. The
  // cache needs an entry for each node number that is visited.
  if (eval_data.cache) (*eval_data.cache)[n.node_num] = eval_data.value;
  return result;
}

// Folds all terms of a sum in one call, on top of the value start_node set. For other kinds it
// returns false with nothing changed, so the caller can still go child by child. Setting the
// counter to the number of children leaves the state as single updates would.
bool interval_eval::update_all(expression_node const& n, interval const* values, unsigned const* index) {
  if (!node_value::is_sum(n.function_type)) return false;
  auto& d = eval_data;
  d.value = sum_of_terms(d.value, n.coeffs.data(), n.n_children, values, index);
  d.child_index = static_cast<int>(n.n_children);
  if (d.cache) (*d.cache)[n.node_num] = d.value;
  return true;
}

// The caller owns worst, which must stay alive during the walk. A negative along makes every child
// count as moving; otherwise only children that depend on that variable do.
interval_eval& interval_eval::report_reach(node_value::reach& worst, int along) {
  eval_data.worst_reach = &worst;
  eval_data.reach_along = along;
  return *this;
}

bool interval_eval::moves(expression_node const& n, std::size_t k) const {
  int const along = eval_data.reach_along;
  return along < 0 || n.child_nodes().at(k)->var_indicator.test(along);
}

void interval_eval::note(node_value::reach r) { node_value::raise_reach(eval_data.worst_reach, r); }

int interval_eval::update(interval const& r) {
  eval_data.value = r;
  return 0;
}

void interval_eval::calculate(expression_node const& n) {
  auto& d = eval_data;
  if (from_memo_) return;  // finished on the first path that reached it
  // The cut precedes the store, so a second parent gets the narrowed range and calculate can
  // return early for it. A node with one parent is not stored.
  if (d.intersect_bounds) d.value.intersectwith(n.bounds);
  if (n.n_parents >= 2 && memo_) memo_->store(n.node_num, d.value);
}

// Folds the range r of child number k into the running value. Leaves and one-operand kinds return
// at once; kinds with several operands fall through to the counter at the end, which gives the
// next child its position.
int interval_eval::combine(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  interval& v = d.value;
  const int kind = n.function_type;
  const std::size_t k = static_cast<std::size_t>(d.child_index);
  auto coeff = [&n](std::size_t i) { return n.coeffs[i]; };
  switch (kind) {
    case EXPRINFO_CONSTANT:
      v = interval(n.params.nd());
      return 0;
    case EXPRINFO_VARIABLE:
      v = variable_range(*d.box, n.params.nn());
      return 0;
    case EXPRINFO_PROD:
      // No short cut at a zero partial product: a later factor may be
      // undefined, and then so is the product.
      v = node_value::fold_step(n, v, r, k, d.scratch.term);
      // Treating the factors as independent is too wide. For x log(x) on [0.5, 1] the plain
      // product of [0.5, 1] and about [-0.693, 0] is [-0.693, 0], while the true range is about
      // [-0.347, 0].
      if (const int f = node_value::xlog_factor(n); f >= 0) {
        // x log(c x): the plain factor's range (kept from the first child
        // when it comes first) gives the product's range at the second.
        if (k == 0) d.scratch.term = r;
        else v.intersectwith(node_value::xlog_product(n, f == 0 ? d.scratch.term : r));
      }
      break;
    case EXPRINFO_SUM: case EXPRINFO_LINEAR: case EXPRINFO_MAX: case EXPRINFO_MIN:
    case EXPRINFO_SCPROD:
      v = node_value::fold_step(n, v, r, k, d.scratch.term);
      break;
    case EXPRINFO_MONOME:
      // A negative exponent makes the factor a divisor. With coefficient 3, exponent -2 and r =
      // [1, 2], the reach is taken from [3, 6].
      if (n.params.n().at(k) < 0 && moves(n, k)) note(node_value::divisor_reach(coeff(k) * r));
      v = node_value::fold_step(n, v, r, k, d.scratch.term);
      break;
    case EXPRINFO_NORM: {
      const double p = n.params.nd();
      // Only an infinite p exceeds DBL_MAX, and it selects the maximum norm.
      if (p > DBL_MAX) {
        v = imax(v, abs(r * coeff(k)));
      } else {
        v += pow(abs(coeff(k) * r), interval(p));
        // The root is due once, after the last child. For p = 2, unit coefficients and children 3
        // and 4, v goes 0, 9, 25 and ends as 5. Dividing as intervals keeps the rounding of 1/p
        // enclosed.
        if (k + 1 == n.n_children) v = pow(v, interval(1.0) / p);
      }
      break;
    }
    case EXPRINFO_RECIPROCAL: case EXPRINFO_SQUARE: case EXPRINFO_SQRT: case EXPRINFO_ABS:
    case EXPRINFO_EXP: case EXPRINFO_LOG: case EXPRINFO_SIN: case EXPRINFO_COS:
    case EXPRINFO_IPOW: case EXPRINFO_GAUSS: case EXPRINFO_XEXP:
      if (moves(n, 0)) note(node_value::unary_reach(n, r));
      v = node_value::unary(n, r);
      return 0;
    case EXPRINFO_POW:
      // The first operand waits in scratch, and v means nothing until the second arrives. The
      // reach depends on both operands, so it is noted when either one moves.
      if (k == 0) {
        d.scratch.term = r;
      } else {
        if (moves(n, 0) || moves(n, 1)) note(node_value::pow_reach(n, d.scratch.term, r));
        v = node_value::raise(n, d.scratch.term, r);
      }
      break;
    case EXPRINFO_DIV:
      if (k > 0 && moves(n, k)) note(node_value::divisor_reach(r));
      v = node_value::fold_step(n, v, r, k, d.scratch.term);
      if (k == 1 && node_value::log_ratio_due(r, v)) narrow_log_ratio(n, *d.box, *d.model, v);
      break;
    case EXPRINFO_ATAN2:
      if (k == 0) {
        d.scratch.term = r;
      } else {
        if (moves(n, 0) || moves(n, 1)) note(node_value::angle_reach(n, d.scratch.term, r));
        v = node_value::angle(n, d.scratch.term, r);
      }
      break;
    case EXPRINFO_SINHSQRT:
      if (moves(n, 0)) note(node_value::unary_reach(n, r));
      v = sinhsqrt_range(r, coeff(0));
      return 0;
    case EXPRINFO_ASQR:
      // Three operands are needed: the first waits in scratch, the second in v itself, and only
      // the third call turns v into the node's enclosure.
      if (k == 0) d.scratch.term = r;
      else if (k == 1) v = r;
      else v = node_value::asqr(d.scratch.term, v, r);
      break;
    default:
      // Truth kinds leave here with combine_truth's own result, so the counter below is not
      // advanced for them.
      return combine_truth(n, r);
  }
  ++d.child_index;
  return 0;
}

// Intersects v with a second enclosure of the same quotient, so v can only shrink. When the node
// does not have the expected form, v stays as it was.
void narrow_log_ratio(expression_node const& n, std::vector<interval> const& box, model const& m, interval& v) {
  const node_value::log_ratio_quotient q(n);
  if (!q.found()) return;
  v.intersectwith(q.range([&box, &m](expression_node const& f) {
    // Each subexpression is walked afresh over the same box by a separate evaluator. Its null
    // cache keeps the inner walk from overwriting entries of the outer one.
    return recursive_short_cut_walk(m.node_walker(f.node_num), interval_eval(box, nullptr, m, nullptr));
  }));
}

}  // namespace zeph
