/*
 * Holds the state of the forward walk and the hooks its base class drives. A node goes either
 * through is_cached and retrieve_from_cache or through initialize(n), an update per visited child
 * and calculate, with the combine functions folding a child into the value. Inputs and outputs are
 * borrowed by pointer, while memo_ keeps values of shared nodes. Those values belong to one box,
 * so start_walk has to precede a walk over changed ranges.
 */
#pragma once
// Forward half of reverse-mode interval differentiation: every node's value
// over the box and, in the partials store, the partial derivative of the
// node's function with respect to each child's value.

#include <vector>

#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "api/evaluators/node_scratch.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/walk_memo.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// The constructor fills this by position, so the order of the fields is part of its contract.
struct func_id_eval_type {
  std::vector<interval> const* box = nullptr;     // variable ranges
  std::vector<interval> const* ranges = nullptr;  // node ranges of the work node
  std::vector<interval>* cache = nullptr;         // per-node values, may be null
  partials_store* partials = nullptr;             // output
  zeph::model const* model = nullptr;
  node_scratch scratch;
  interval value;
  // Position of the child to be folded next; it also selects the coefficient and the partial.
  unsigned child_index = 0;
  bool intersect_ranges = false;
};

class func_id_eval final
    : public cached_forward_evaluator_base<func_id_eval_type, expression_node,
                                           interval, model::walker> {
public:
  func_id_eval(std::vector<interval> const& box, std::vector<interval> const& ranges,
               std::vector<interval>* cache, partials_store& partials,
               zeph::model const& m, variable_indicator const* changed,
               bool intersect_ranges = false);

  void start_walk() { memo_->start(); }

  model::walker short_cut_to(expression_node const& n) override;
  bool is_cached(expression_node const& n) override;
  void initialize() override {}
  int initialize(expression_node const& n) override;
  void calculate(expression_node const& n) override;
  void retrieve_from_cache(expression_node const& n) override;
  int update(expression_node const& n, interval const& r) override;
  int update(interval const& r) override;
  interval calculate_value(bool) override { return eval_data.value; }

private:
  int combine(expression_node const& n, interval const& r);
  void combine_unary(expression_node const& n, interval const& r);
  void combine_max(expression_node const& n, interval const& t, interval const& coeff,
                   bool maximum);
  void combine_monome(expression_node const& n, interval const& r);
  void combine_norm(expression_node const& n, interval const& r);
  void combine_pow(expression_node const& n, interval const& r);
  void combine_div(expression_node const& n, interval const& r);
  void combine_asqr(expression_node const& n, interval const& r);
  // A negative result means that the node is decided and the remaining children are not needed.
  int combine_truth(expression_node const& n, interval const& r);
  // Child 0 is the condition. A result of 1 passes over the then-branch, with child_index already
  // set to 2.
  int combine_if(expression_node const& n, interval const& t);
  int combine_alldiff(expression_node const& n, interval const& t);
  int combine_level(expression_node const& n, interval const& t);
  int combine_in(expression_node const& n, interval const& t);
  void intersect(expression_node const& n);
  // Does not check the index: initialize(n) must have grown the store. The reference is lost when
  // the store grows again.
  std::vector<interval>& partials_of(expression_node const& n) {
    return (*eval_data.partials)[n.node_num];
  }
  void clear_partials(expression_node const& n);

  shared_walk_memo<interval> memo_;
  bool from_memo_ = false;
};

}  // namespace zeph
