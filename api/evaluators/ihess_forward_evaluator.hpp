#pragma once
// Forward sweep of an interval Hessian-vector product. Every node is evaluated
// in degree-1 Taylor arithmetic along a direction d (each variable carried as
// (range, d_v)), so a node's result encloses its value and its derivative
// along d. On the way, slot i of a node in `first_partials` gets the enclosure
// of the partial derivative with respect to child i, and the same slot in
// `second_terms` the enclosure of that partial's derivative along d; the
// backward sweep combines the two.

#include <vector>

#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "api/evaluators/diffI.hpp"
#include "api/evaluators/ihess_stores.hpp"
#include "api/evaluators/walk_memo.hpp"
#include "platform/core/model.hpp"

namespace zeph {

struct ihessForwardEvaluatorType {
  std::vector<diffI> const* directions = nullptr;  // by variable number
  std::vector<interval> const* ranges = nullptr;   // by node number
  std::vector<diffI>* cache = nullptr;             // by node number, may be null
  ihess_node_store* second_terms = nullptr;
  ihess_node_store* first_partials = nullptr;
  bool intersect_ranges = false;
  diffI value;        // the node being evaluated
  int node_num = 0;
  int node_extra = 0;
  diffI previous;     // an earlier child of a two-operand kind
  zeph::model const* model = nullptr;
  // First operand of an EXPRINFO_ASQR node. Held by value, so a walk that ends
  // early leaves nothing behind.
  diffI first_operand;
  int child_index = 0;
};

struct ihessForwardEvaluatorReturnValue {
  diffI value;
  int node_num = 0;
  int node_extra = 0;
};

class ihessForwardEvaluator final
    : public cached_forward_evaluator_base<ihessForwardEvaluatorType, expression_node,
                                           ihessForwardEvaluatorReturnValue, model::walker> {
public:
  explicit ihessForwardEvaluator(ihessForwardEvaluatorType const& state);

  // A node with several parents is evaluated once per sweep.
  void start_walk() { memo_->start(); }

  model::walker short_cut_to(expression_node const& n) override;
  bool is_cached(expression_node const& n) override;
  void initialize() override {}
  int initialize(expression_node const& n) override;
  void calculate(expression_node const& n) override;
  void retrieve_from_cache(expression_node const& n) override;
  using cached_forward_evaluator_base::update;
  int update(expression_node const& n, ihessForwardEvaluatorReturnValue const& r) override;
  ihessForwardEvaluatorReturnValue calculate_value(bool) override;

private:
  void combine(expression_node const& n, diffI const& u);
  void combine_sum(expression_node const& n, diffI const& u);
  void combine_product(expression_node const& n, diffI const& u);
  void combine_unary(expression_node const& n, diffI const& u);
  void combine_ipow(expression_node const& n, diffI const& u);
  void combine_trig(expression_node const& n, diffI const& u);
  void combine_gauss(expression_node const& n, diffI const& u);
  void combine_pow(expression_node const& n, diffI const& u);
  void combine_div(expression_node const& n, diffI const& u);
  void combine_atan2(expression_node const& n, diffI const& u);
  void combine_special(expression_node const& n, diffI const& u);
  void combine_asqr(expression_node const& n, diffI const& u);

  // Narrows coefficient 0 to the node's known range, when asked to.
  void intersect(diffI& x) const;
  interval& partial(int i);
  interval& second(int i);
  // Counts the child just combined; true when it was the node's last.
  bool count(expression_node const& n);

  shared_walk_memo<diffI> memo_;
  bool from_memo_ = false;
};

}  // namespace zeph
