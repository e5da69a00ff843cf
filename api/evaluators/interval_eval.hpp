#pragma once
// Interval enclosure of an expression-graph node over a box.

#include <optional>
#include <vector>

#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "api/evaluators/node_scratch.hpp"
#include "api/evaluators/node_value.hpp"
#include "api/evaluators/walk_memo.hpp"
#include "platform/core/model.hpp"

namespace zeph {

struct interval_eval_type {
  std::vector<interval> const* box = nullptr;  // range of each variable
  std::vector<interval>* cache = nullptr;      // per-node values, may be null
  zeph::model const* model = nullptr;
  node_scratch scratch;
  interval value;  // the current node's accumulated value
  int child_index = 0;
  bool intersect_bounds = false;  // intersect node values with node bounds
  node_value::reach* worst_reach = nullptr;  // see report_reach
  int reach_along = -1;                        // see report_reach
};

class interval_eval final
    : public cached_forward_evaluator_base<interval_eval_type, expression_node,
                                           interval, model::walker> {
public:
  interval_eval(std::vector<interval> const& box, std::vector<interval>* cache,
                zeph::model const& m, variable_indicator const* changed,
                bool intersect_bounds = false);

  // From now on `worst` is raised to the reach of every node's arguments
  // beyond where its function is smooth (see node_value.hpp): whether the
  // walked expression may be undefined, discontinuous or not differentiable
  // somewhere in the box, or its domain ends on the box's face. It is never
  // lowered, so one variable can collect several walks. With along (a
  // variable number), only arguments that use that variable count: at a
  // point where the expression is defined, moving that variable alone keeps
  // every other argument at its value there, where its function is defined.
  interval_eval& report_reach(node_value::reach& worst, int along = -1);

  // A node with several parents is computed once per walk.
  void start_walk();

  // The walk from w over a flat order, when one applies (flat_walk.hpp).
  std::optional<interval> walk_flat(model::walker const& w);
  // The walks from each of roots over one flat order below them all.
  std::optional<std::vector<interval>> walk_flat(std::vector<model::walker> const& roots);
  // True for the nodes a flat order may hold: every kind this evaluator
  // computes from its children's values without ever stopping early, with
  // the arity and parameters it reads.
  static bool computes_flat(expression_node const& n);
  // initialize(n) after its checks: the node's starting value.
  void start_node(expression_node const& n);

  model::walker short_cut_to(expression_node const& n) override;
  bool is_cached(expression_node const& n) override;
  void initialize() override {}
  int initialize(expression_node const& n) override;
  void calculate(expression_node const& n) override;
  void retrieve_from_cache(expression_node const& n) override;
  int update(expression_node const& n, interval const& r) override;
  int update(interval const& r) override;
  // All of n's children's results at once, where a flat walk keeps them
  // (child k's at values[index[k]]), for a sum: the same value as an update
  // per child. False, with nothing done, for the other kinds.
  bool update_all(expression_node const& n, interval const* values, unsigned const* index);
  interval calculate_value(bool) override { return eval_data.value; }

private:
  int combine(expression_node const& n, interval const& r);
  void note(node_value::reach r);
  // Whether the reach of child k of n counts (see report_reach).
  bool moves(expression_node const& n, std::size_t k) const;
  int combine_truth(expression_node const& n, interval const& r);
  int combine_in(expression_node const& n, interval const& t);
  int combine_if(expression_node const& n, interval const& t);
  int combine_alldiff(expression_node const& n, interval const& t);
  int combine_level(expression_node const& n, interval const& t);
  void combine_neighbor(expression_node const& n, interval const& r);

  shared_walk_memo<interval> memo_;
  bool from_memo_ = false;
};

// Narrows v, the range of quotient n over the box, where n is
// log(1 + c q y / x) / y or log(N / D) / y with N - D a multiple of y
// (node_value::log_ratio_quotient): a divisor reaching 0, or a huge D, leaves
// the quotient unbounded factor by factor, this one stays bounded. The
// factors' ranges come from walks of their own, so callers take it only
// where node_value::log_ratio_due says so.
void narrow_log_ratio(expression_node const& n, std::vector<interval> const& box, model const& m, interval& v);

}  // namespace zeph
