#pragma once
// Interval slopes of an expression at a centre over a box, for linear
// relaxations. A slope vector s of f at centre z over box X satisfies
// f(x) in f(z) + s.(x - z) for every x in X.
//
// Three walks share one set of per-node stores:
//  - prepare_slope_store gives every node one slot per child;
//  - func_islp_eval (forward) computes each node's centre value, range and a
//    rigorous enclosure of its value at the centre, and stores in the slots
//    the node's slope with respect to each child (the local slopes); the
//    rule of every kind writes each slot of the node it computes, so the
//    backward walk from the same start reads no slot of an earlier walk,
//    except below a user kind, which the forward walk does not enter (only
//    there is prepare_slope_store needed);
//  - islp_eval (backward) sums, over all paths from the start node to each
//    variable, the products of the local slopes along the path.
//
// Soundness: a local slope must enclose the slope between any point of the
// child's centre enclosure and any point of the child's range, because the
// exact centre value of a child is only known to lie in its enclosure. Every
// rule is therefore computed from enclosures, never from the double centre
// value alone; the double value is kept only as the result's `center_value`.

#include <optional>
#include <vector>

#include "api/evaluators/cached_backward_evaluator_base.hpp"
#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "api/evaluators/walk_memo.hpp"
#include "platform/core/model.hpp"

namespace zeph {

using slope_store = std::vector<std::vector<interval>>;

struct func_islp_return_type {
  double center_value = 0.0;   // the value at the centre, in double arithmetic
  interval range;              // the node's range over the box
  interval center_enclosure;   // rigorous enclosure of the value at the centre
};

// Gives every node of m one slot per child, each the whole line: the only
// slope valid before the forward walk writes it. One pass over the node
// table, without a walk of the graph.
void prepare_slope_store(model const& m, slope_store& store);

struct func_islp_eval_type {
  std::vector<double> const* center = nullptr;    // one coordinate per variable
  std::vector<interval> const* ranges = nullptr;  // node ranges by node number
  std::vector<double>* node_values = nullptr;
  slope_store* node_slopes = nullptr;
  zeph::model const* model = nullptr;
  unsigned winner = 0;
  func_islp_return_type current;
  unsigned child_index = 0;
  variable_indicator const* changed_vars = nullptr;
};

class func_islp_eval final
    : public cached_forward_evaluator_base<func_islp_eval_type, expression_node,
                                           func_islp_return_type, model::walker> {
public:
  // The centre must hold one coordinate per variable of m, inside the box
  // (the generator clamps it there); ranges one entry per node.
  func_islp_eval(std::vector<double> const& center, std::vector<interval> const& ranges,
                 std::vector<double>& node_values, slope_store& node_slopes,
                 zeph::model const& m, variable_indicator const& changed_vars);

  // The memo is taken only by recursive walks: a flat walk (flat_walk.hpp)
  // computes every node once without it.
  void start_walk();
  std::optional<func_islp_return_type> walk_flat(model::walker const& w);
  // The kinds with a built-in rule whose children are all walked; user
  // kinds (a callback, or the whole line without one) walk recursively.
  static bool computes_flat(expression_node const& n);
  // initialize without the kind checks: the stores sized for n and its
  // starting result.
  void start_node(expression_node const& n);

  model::walker short_cut_to(expression_node const&) override;
  bool is_cached(expression_node const& n) override;
  void initialize() override {}
  int initialize(expression_node const& n) override;
  void calculate(expression_node const& n) override;
  void retrieve_from_cache(expression_node const& n) override;
  int update(expression_node const& n, func_islp_return_type const& r) override;
  int update(func_islp_return_type const& r) override {
    eval_data.current = r;
    return 0;
  }
  func_islp_return_type calculate_value(bool) override { return eval_data.current; }

private:
  // The per-kind rules (linrel_slope_kinds.cpp).
  void initial_result(expression_node const& n);
  void take_child(expression_node const& n, func_islp_return_type const& r);
  void take_unary(expression_node const& n, func_islp_return_type const& r);
  void take_ipow(expression_node const& n, func_islp_return_type const& r);
  void take_extreme(expression_node const& n, func_islp_return_type const& r, bool maximum);
  bool kept_first_argument(func_islp_return_type const& r);
  void take_pow(expression_node const& n, func_islp_return_type const& r);
  void take_div(expression_node const& n, func_islp_return_type const& r);
  void take_atan2(expression_node const& n, func_islp_return_type const& r);
  void linear_form_result(expression_node const& n);
  interval const& range_of(expression_node const& n) const;
  std::vector<interval>& slots(expression_node const& n) { return (*eval_data.node_slopes)[n.node_num]; }
  void size_stores(expression_node const& n);

  shared_walk_memo<func_islp_return_type> memo_;
  bool from_memo_ = false;
};

struct islp_eval_type {
  slope_store const* node_slopes = nullptr;
  std::vector<std::vector<interval>>* cache = nullptr;  // not used: always null
  std::vector<interval>* slopes = nullptr;              // added into
  zeph::model const* model = nullptr;
  interval node_multiplier;
  interval child_multiplier;
  unsigned child_index = 0;
  variable_indicator const* changed_vars = nullptr;
  std::vector<unsigned>* added_to = nullptr;  // see islp_eval::record_variables
};

// The backward walk does its whole sweep from the start node in one pass,
// parents before children, so a node shared by several parents passes on the
// sum of its multipliers once; this gives the same sum over all paths as a
// walk per path, without its cost.
class islp_eval final
    : public cached_backward_evaluator_base<islp_eval_type, expression_node, bool, model::walker> {
public:
  islp_eval(slope_store const& node_slopes, std::vector<interval>& slopes, zeph::model const& m,
            interval const& node_multiplier = interval(0.0),
            interval const& child_multiplier = interval(1.0));
  islp_eval(islp_eval const& o) : cached_backward_evaluator_base(o.eval_data, nullptr) {}

  // Appends to into the number of every variable whose slope the walk adds
  // to (some more than once), so that a caller can read and clear a sparse
  // slope vector without a pass over every variable.
  void record_variables(std::vector<unsigned>& into) { eval_data.added_to = &into; }

  model::walker short_cut_to(expression_node const&) override;
  bool is_cached(expression_node const&) override { return false; }
  int calculate(expression_node const& n) override;
  bool calculate_value(bool) override { return true; }

private:
  void pass_on(expression_node const& n, interval m, walk_memo<interval>& multipliers);
};

}  // namespace zeph
