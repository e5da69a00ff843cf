/*
 * Computes interval slopes of an expression about a centre point in two passes. The forward walk
 * combines child results into each node's value at the centre, its range and a rigorous enclosure
 * of the centre value, and leaves one slope per child in the node's slots. The backward sweep then
 * starts at the top with a multiplier, multiplies it by those slots on the way down and adds what
 * arrives at the variables into a slope vector. It therefore needs a forward walk of the same
 * expression over the same store first. Both work through pointers to the caller's vectors, which
 * must outlive them.
 */
#include "engines/tressel/linrel_slope_eval.hpp"

#include <unordered_map>

#include "api/evaluators/backward_sweep.hpp"
#include "api/evaluators/flat_walk.hpp"
#include "api/evaluators/kind_checks.hpp"
#include "api/evaluators/linear_form.hpp"
#include "api/evaluators/per_model_store.hpp"
#include "api/evaluators/user_callbacks.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"

namespace zeph {
namespace {

const std::string forward_prefix = "func_islp_eval: ";
const std::string backward_prefix = "islp_evaluator: ";

// The slope that claims nothing: it encloses any true slope, so a slot left at this value can only
// cost rows, not make one wrong.
interval whole_line() {
  return interval(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
}

// The kinds that have no built-in slope rule, with their texts.
void reject_kind(int kind) {
  // Kind numbers of built-in functions are negative and run downwards, so a value below the last
  // group is no known kind at all. That is reported as a programming error, while the known kinds
  // below are reported as not yet implemented.
  if (kind < EXPRINFO_FEM_STUFF_LAST)
    throw api_exception(api_programming_error,
                        forward_prefix + "unknown function type " + convert_to_str(kind));
  char const* text = nullptr;
  switch (kind) {
    case EXPRINFO_MONOME: text = "MONOME"; break;
    case EXPRINFO_SCPROD: text = "SCPROD"; break;
    case EXPRINFO_NORM: text = "NORM"; break;
    case EXPRINFO_POLY: text = "POLY"; break;
    case EXPRINFO_QUAD: text = "QUAD"; break;
    case EXPRINFO_IN: text = "IN"; break;
    case EXPRINFO_IF: text = "IF"; break;
    case EXPRINFO_AND: text = "AND"; break;
    case EXPRINFO_OR: text = "OR"; break;
    case EXPRINFO_NOT: text = "NOT"; break;
    case EXPRINFO_IMPLIES: text = "IMPLIES"; break;
    case EXPRINFO_COUNT: text = "COUNT"; break;
    case EXPRINFO_ALLDIFF: text = "ALLDIFF"; break;
    case EXPRINFO_HISTOGRAM: text = "HISTOGRAM"; break;
    case EXPRINFO_LEVEL: text = "LEVEL"; break;
    case EXPRINFO_NEIGHBOR: text = "NEIGHBOR"; break;
    case EXPRINFO_NOGOOD: text = "NOGOOD"; break;
    case EXPRINFO_EXPECTATION: text = "EXPECTATION"; break;
    case EXPRINFO_INTEGRAL: text = "INTEGRAL"; break;
    default:
      // Because the numbers descend, a group's FIRST is its upper end and its LAST the lower one.
      if (kind <= EXPRINFO_COMPLEX_STUFF_FIRST && kind >= EXPRINFO_COMPLEX_STUFF_LAST)
        text = "Complex Operations";
      else if (kind <= EXPRINFO_SPLINE_STUFF_FIRST && kind >= EXPRINFO_SPLINE_STUFF_LAST)
        text = "Table Operations";
      else if (kind <= EXPRINFO_MATRIX_STUFF_FIRST && kind >= EXPRINFO_MATRIX_STUFF_LAST)
        text = "Matrix Operations";
      else if (kind <= EXPRINFO_FEM_STUFF_FIRST && kind >= EXPRINFO_FEM_STUFF_LAST)
        text = "Const Matrix Operations";
  }
  // A kind that got no text has a slope rule, and the function returns quietly.
  if (text) throw nyi_exception(forward_prefix + text);
}

// The backward sweep's order below a start node depends on the graph alone
// as long as no user kind lies below it (a user kind's callback decides
// whether the sweep descends): such orders are kept per model version and
// start node, made once instead of once per relaxation. An order below a user
// kind is made anew each time, into the caller's vector.
class sweep_orders {
public:
  // Answers either a kept order or the caller's own vector by reference, so own must live as long
  // as the answer is used.
  template <class Descend>
  std::vector<expression_node const*> const& of(model const& m, expression_node const& start,
                                                Descend descend,
                                                std::vector<expression_node const*>& own) {
    auto& by_start = models_.of(m).by_start;
    // The node number alone is not enough for a hit: the kept order must also begin with this very
    // node object, otherwise it is made again and replaced.
    if (auto it = by_start.find(start.node_num);
        it != by_start.end() && !it->second.empty() && it->second.front() == &start)
      return it->second;
    own = parents_first(start, descend);
    for (expression_node const* n : own)
      if (n->function_type > 0) return own;
    return by_start[start.node_num] = own;
  }

private:
  struct model_orders {
    explicit model_orders(model const&) {}
    std::unordered_map<unsigned, std::vector<expression_node const*>> by_start;
  };
  per_model_store<model_orders> models_;
};

}  // namespace

// --- preparation -------------------------------------------------------------

void prepare_slope_store(model const& m, slope_store& store) {
  const unsigned n = m.number_of_nodes();
  store.resize(n);
  // Overwrites slots that already exist, unlike the resize in size_stores, so no slope of an
  // earlier box survives below a node that the forward walk does not enter.
  for (unsigned k = 0; k < n; ++k) store[k].assign(m.node(k).n_children, whole_line());
}

// --- forward walk --------------------------------------------------------------

func_islp_eval::func_islp_eval(std::vector<double> const& center,
                               std::vector<interval> const& ranges,
                               std::vector<double>& node_values, slope_store& node_slopes,
                               zeph::model const& m, variable_indicator const& changed_vars)
    : cached_forward_evaluator_base(func_islp_eval_type{&center, &ranges, &node_values,
                                                        &node_slopes, &m, 0, {}, 0,
                                                        &changed_vars},
                                    nullptr),
      memo_() {}

// The memo is taken from the pool once but restarted for every walk, since a stored result holds
// only for the centre and ranges it was computed with.
void func_islp_eval::start_walk() {
  if (!memo_) memo_ = pooled_walk_memo<func_islp_return_type>();
  memo_->start();
}

std::optional<func_islp_return_type> func_islp_eval::walk_flat(model::walker const& w) {
  return zeph::walk_flat(*this, *eval_data.model, w, eval_data.center->size());
}

// A node qualifies only when its kind is listed, it has no user evaluators, and its child count
// and parameters fit the kind. LIN is not listed; its result comes from linear_form_result.
bool func_islp_eval::computes_flat(expression_node const& n) {
  switch (n.function_type) {
    case EXPRINFO_CONSTANT: case EXPRINFO_VARIABLE: case EXPRINFO_SUM: case EXPRINFO_LINEAR:
    case EXPRINFO_PROD: case EXPRINFO_MAX: case EXPRINFO_MIN: case EXPRINFO_RECIPROCAL:
    case EXPRINFO_SQUARE: case EXPRINFO_SQRT: case EXPRINFO_ABS: case EXPRINFO_EXP:
    case EXPRINFO_LOG: case EXPRINFO_SIN: case EXPRINFO_COS: case EXPRINFO_IPOW:
    case EXPRINFO_POW: case EXPRINFO_DIV: case EXPRINFO_ATAN2:
      return n.user_evaluators == nullptr && arity_fits(n) && parameters_fit(n);
    default:
      return false;
  }
}

model::walker func_islp_eval::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

interval const& func_islp_eval::range_of(expression_node const& n) const {
  auto const& r = *eval_data.ranges;
  if (n.node_num >= r.size())
    throw api_exception(api_data_error, forward_prefix + "no range for node " +
                                            convert_to_str(static_cast<int>(n.node_num)));
  return r[n.node_num];
}

// LIN and QUAD always count as cached, which sends them to retrieve_from_cache, where LIN is
// computed directly and QUAD refused. Other nodes are looked up only when they have children and
// at least two parents, as a node with one parent gains nothing from a memo.
bool func_islp_eval::is_cached(expression_node const& n) {
  if (n.function_type == EXPRINFO_LIN || n.function_type == EXPRINFO_QUAD) return true;
  return n.n_parents >= 2 && n.n_children >= 1 && memo_ && memo_->find(n.node_num) != nullptr;
}

void func_islp_eval::retrieve_from_cache(expression_node const& n) {
  if (n.function_type == EXPRINFO_LIN) return linear_form_result(n);
  if (n.function_type == EXPRINFO_QUAD) throw nyi_exception(forward_prefix + "QUAD");
  eval_data.current = *memo_->find(n.node_num);
  from_memo_ = true;
}

// The parent and child conditions must match those of is_cached, or results would be stored that
// are not looked up. A result that has just come from the memo is not stored again.
void func_islp_eval::calculate(expression_node const& n) {
  if (memo_ && !from_memo_ && n.n_parents >= 2 && n.n_children >= 1) memo_->store(n.node_num, eval_data.current);
}

void func_islp_eval::size_stores(expression_node const& n) {
  auto& d = eval_data;
  d.child_index = 0;
  if (n.node_num >= d.node_slopes->size()) d.node_slopes->resize(n.node_num + 1);
  if (n.node_num >= d.node_values->size()) d.node_values->resize(n.node_num + 1);
  // Only added slots get the whole line; existing ones keep their old slopes until the node's rule
  // writes them.
  slots(n).resize(n.n_children, whole_line());
}

void func_islp_eval::start_node(expression_node const& n) {
  size_stores(n);
  initial_result(n);
}

// Returns 0 for a node whose result is complete here, so that the walk does not go below it, and 1
// for a built-in kind whose children are still to be folded in by update.
int func_islp_eval::initialize(expression_node const& n) {
  auto& d = eval_data;
  const int kind = n.function_type;
  if (kind >= 0) {
    size_stores(n);
    auto cb = kind > 0 ? user_callback_for<forward_slope_callback>(n, forward_slope_slot) : nullptr;
    if (cb) {
      d.current = cb(*d.ranges, *d.changed_vars, slots(n));
    } else {
      // Nothing is known about the slope of a function without a rule: the
      // whole line keeps every row built from it sound (and makes none).
      std::fill(slots(n).begin(), slots(n).end(), whole_line());
      // The unbounded centre enclosure carries the lack of knowledge upwards, and lines gives no
      // result for an enclosure that is not finite.
      d.current = {std::numeric_limits<double>::quiet_NaN(), range_of(n), whole_line()};
    }
    return 0;
  }
  reject_kind(kind);
  start_node(n);
  return 1;
}

int func_islp_eval::update(expression_node const& n, func_islp_return_type const& r) {
  auto& d = eval_data;
  take_child(n, r);
  (*d.node_values)[n.node_num] = d.current.center_value;
  // The given range replaces the accumulated one only after the last child. With three children,
  // the first two updates leave the range as take_child made it.
  if (n.n_children == 1 || (n.n_children != 0 && d.child_index == n.n_children))
    d.current.range = range_of(n);
  return 0;
}

// Computes the form at the centre twice: w in plain floating point, and W in interval arithmetic
// so that it encloses the exact sum. Coefficients 2 and -1 at centre (3, 4) give w = 2 and a W
// containing 2. No slots are written, because the backward sweep reads the coefficients from the
// model itself.
void func_islp_eval::linear_form_result(expression_node const& n) {
  auto& d = eval_data;
  double w = 0.0;
  interval W(0.0);
  for_each_linear_entry(*d.model, n.params.nn(), [&](int k, double a) {
    const double z = (*d.center).at(static_cast<std::size_t>(k));
    w += a * z;
    W += interval(z) * a;
  });
  d.current = {w, range_of(n), W};
}

// --- backward walk -------------------------------------------------------------

islp_eval::islp_eval(slope_store const& node_slopes, std::vector<interval>& slopes,
                     zeph::model const& m, interval const& node_multiplier,
                     interval const& child_multiplier)
    : cached_backward_evaluator_base(islp_eval_type{&node_slopes, nullptr, &slopes, &m,
                                                    node_multiplier, child_multiplier, 0,
                                                    nullptr, nullptr},
                                     nullptr) {}

model::walker islp_eval::short_cut_to(expression_node const&) {
  return eval_data.model->node_walker(0);
}

// Runs the whole sweep in one call. Parents come first, so a node's multiplier is the complete sum
// over its parents before it is passed on: a node that receives 2 from one parent and 3 from
// another passes on 5, once.
int islp_eval::calculate(expression_node const& start) {
  auto const descends = [](expression_node const& n) {
    switch (n.function_type) {
      case EXPRINFO_CONSTANT: case EXPRINFO_VARIABLE: case EXPRINFO_LIN: case EXPRINFO_QUAD:
        return false;
      default:
        return !(n.function_type > 0 &&
                 user_callback_for<backward_slope_callback>(n, backward_slope_slot) != nullptr);
    }
  };
  thread_local sweep_orders kept;
  std::vector<expression_node const*> own;
  std::vector<expression_node const*> const& order = kept.of(*eval_data.model, start, descends, own);
  shared_walk_memo<interval> multipliers = pooled_walk_memo<interval>();
  multipliers->start();
  multipliers->store(start.node_num, eval_data.child_multiplier);
  // A node without a multiplier got nothing from its parents, for instance because theirs were
  // exactly zero, and is skipped.
  for (expression_node const* n : order)
    if (interval const* m = multipliers->find(n->node_num)) pass_on(*n, *m, *multipliers);
  return 0;
}

// The multiplier m is taken by value because the children's multipliers are written into the same
// memo it was found in.
void islp_eval::pass_on(expression_node const& n, interval m, walk_memo<interval>& multipliers) {
  auto& slopes = *eval_data.slopes;
  auto const entry = [&](int var) -> interval& {
    if (var < 0 || static_cast<std::size_t>(var) >= slopes.size())
      throw api_exception(api_data_error, backward_prefix + "variable " + convert_to_str(var) +
                                              " has no slope entry");
    // A variable is noted at every contribution, so the list may hold duplicates in any order;
    // relax sorts it and removes them.
    if (eval_data.added_to != nullptr) eval_data.added_to->push_back(static_cast<unsigned>(var));
    return slopes[static_cast<std::size_t>(var)];
  };
  switch (n.function_type) {
    case EXPRINFO_CONSTANT:
      return;
    case EXPRINFO_VARIABLE:
      // Adds instead of assigning, since a variable can also be reached through linear forms: 2
      // from here and 3 from a LIN entry make 5.
      entry(n.params.nn()) += m;
      return;
    case EXPRINFO_LIN:
      for_each_linear_entry(*eval_data.model, n.params.nn(),
                            [&](int k, double a) { entry(k) += a * m; });
      return;
    case EXPRINFO_QUAD:
      throw nyi_exception(backward_prefix + "QUAD");
    default:
      break;
  }
  // Exactly zero (not merely containing 0): the subtree adds nothing.
  if (m.lo == 0.0 && m.hi == 0.0) return;
  auto const& store = *eval_data.node_slopes;
  if (n.node_num >= store.size() || store[n.node_num].size() < n.n_children)
    throw api_exception(api_data_error, backward_prefix + "no slopes for node " +
                                            convert_to_str(static_cast<int>(n.node_num)));
  std::vector<interval> const& s = store[n.node_num];
  if (n.function_type > 0) {
    // This must be the same test as in descends: with a callback the order stops at this node, and
    // the callback's slopes, by variable number, stand for everything below. Without one the sweep
    // goes on through the node's slots.
    if (auto cb = user_callback_for<backward_slope_callback>(n, backward_slope_slot)) {
      static const variable_indicator no_changes{0};
      const std::vector<interval> t = cb(s, eval_data.changed_vars ? *eval_data.changed_vars : no_changes);
      for (std::size_t i = 0; i < slopes.size() && i < t.size(); ++i) {
        slopes[i] += m * t[i];
        if (eval_data.added_to != nullptr) eval_data.added_to->push_back(static_cast<unsigned>(i));
      }
      return;
    }
  }
  const auto& children = n.child_nodes();
  // The chain rule in intervals: a multiplier [2, 3] and a slot [1, 4] contribute [2, 12] to that
  // child.
  for (std::size_t k = 0; k < children.size(); ++k)
    add_adjoint(multipliers, children[k]->node_num, interval(m * s[k]));
}

}  // namespace zeph
