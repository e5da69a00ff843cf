#pragma once
// Forward interval gradient: one forward walk gives a node's value over the
// box together with the enclosure of its gradient with respect to the model's
// variables. A gradient is sparse: a node carries entries only for the
// variables below it.

#include <optional>
#include <vector>

#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "api/evaluators/node_value.hpp"
#include "api/sparse_vector.hpp"
#include "platform/core/model.hpp"

namespace zeph {

struct iderf_ret_type {
  interval value;
  linalg::sparse_vector<interval> gradient;  // a missing entry means [0,0]
};

// The gradient a node visit builds. Every child visit starts its own gradient
// afresh, so a copy made for a child carries none of its parent's entries.
struct visit_gradient {
  linalg::sparse_vector<interval> entries;

  visit_gradient() = default;
  visit_gradient(visit_gradient const&) {}
  visit_gradient& operator=(visit_gradient const&) {
    entries = {};
    return *this;
  }
};

struct iderf_eval_type {
  std::vector<interval> const* box = nullptr;     // by variable number
  std::vector<interval> const* ranges = nullptr;  // by node number
  std::vector<iderf_ret_type>* cache = nullptr;   // by node number, may be null
  zeph::model const* model = nullptr;
  interval value;
  interval held;  // a product's first factor, for x log(c x)
  visit_gradient gradient;
  int child_index = 0;
  bool intersect_bounds = false;
  node_value::reach* worst_reach = nullptr;  // see report_reach
};

// Slot 19 of a user kind's callback table: the node's value and gradient.
inline constexpr int iderf_eval_slot = 19;
using iderf_eval_callback = iderf_ret_type (*)(std::vector<interval> const& box,
                                               variable_indicator const* changed);

class iderf_eval final
    : public cached_forward_evaluator_base<iderf_eval_type, expression_node, iderf_ret_type,
                                           model::walker> {
public:
  iderf_eval(std::vector<interval> const& box, std::vector<interval> const& ranges,
             zeph::model const& m, variable_indicator const* changed);

  // From now on `worst` is raised to the reach of every computed node's
  // arguments beyond where its function is smooth, as interval_eval reports
  // it, from the argument ranges this walk computes: one walk gives the
  // gradient and tells whether the function is smooth on the box.
  iderf_eval& report_reach(node_value::reach& worst);

  // The walk from w over a flat order, when one applies (flat_walk.hpp).
  std::optional<iderf_ret_type> walk_flat(model::walker const& w);
  // True for the nodes a flat order may hold: the kinds this evaluator
  // differentiates, with the arity and parameters it reads.
  static bool computes_flat(expression_node const& n);
  // initialize(n) after its refusals: the node's starting value and an empty
  // gradient.
  void start_node(expression_node const& n);
  // calculate_value(false) into a kept result: the node's gradient and the
  // slot's old one trade places, so that neither is allocated anew.
  void store_result(iderf_ret_type& slot);

  model::walker short_cut_to(expression_node const& n) override;
  bool is_cached(expression_node const& n) override;
  void initialize() override {}
  int initialize(expression_node const& n) override;
  void calculate(expression_node const& n) override;
  void retrieve_from_cache(expression_node const& n) override;
  int update(expression_node const& n, iderf_ret_type const& r) override;
  // A flat walk's sum from all its children's results at once (the
  // results at places in[0..n_children)): the value and gradient that
  // updating child by child gives. False, and nothing done, for other kinds.
  bool update_all(expression_node const& n, iderf_ret_type const* results, unsigned const* in);
  int update(iderf_ret_type const& r) override;
  iderf_ret_type calculate_value(bool) override;

private:
  void combine(expression_node const& n, iderf_ret_type const& r);
  void combine_unary(expression_node const& n, iderf_ret_type const& r);
  void combine_quotient(expression_node const& n, iderf_ret_type const& r);
  void intersect(expression_node const& n);
  linalg::sparse_vector<interval>& g() { return eval_data.gradient.entries; }

  // Room for a gradient built from the current one, then traded with it.
  visit_gradient spare_;
};

}  // namespace zeph
