#pragma once
// Occurrence counts of the variables in one constraint: walked from the
// constraint's root down to the variables, once per root-to-variable path,
// it records per variable how often it occurs, how many product-like
// operations lie above its occurrences, and whether a transcendental or an
// even operation lies above some occurrence. The splitter ranks variables
// by these counts.

#include <vector>

#include "api/evaluators/cached_backward_evaluator_base.hpp"
#include "engines/brindle/interval_inference.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

struct count_eval_type {
  std::vector<unsigned>* counts = nullptr;      // n: occurrences per variable
  std::vector<unsigned>* depths = nullptr;      // p: sum of product depths per variable
  std::vector<bool>* transcendental = nullptr;  // t
  std::vector<bool>* even = nullptr;            // e
  // Path state: each child is walked with its own copy of the evaluator, so
  // what a node sets here holds for its subtree only.
  unsigned product_depth = 0;
  bool transcendental_on_path = false;
  bool even_on_path = false;
  zeph::model const* model = nullptr;
  int child_counter = 0;
  void* spare = nullptr;
};

class count_eval final
    : public zeph::cached_backward_evaluator_base<count_eval_type, zeph::expression_node, bool,
                                                  zeph::model::walker> {
 public:
  // The four rows are the caller's, one entry per variable; they are only
  // added to (counts) or raised (flags).
  count_eval(std::vector<unsigned>& counts, std::vector<unsigned>& depths,
             std::vector<bool>& transcendental, std::vector<bool>& even, zeph::model const& m);

  zeph::model::walker short_cut_to(zeph::expression_node const&) override;
  // Every path counts, so a shared sub-expression is visited once per path.
  bool is_cached(zeph::expression_node const&) override { return false; }
  void initialize() override { eval_data.child_counter = 0; }
  int calculate(zeph::expression_node const& n) override;
  int update(bool const&) override { return ++eval_data.child_counter, 0; }
  int update(zeph::expression_node const&, bool const&) override { return ++eval_data.child_counter, 0; }
  bool calculate_value(bool) override { return true; }
};

// The counts of constraint number k of m, one entry per variable the
// constraint holds (in its indicator's order). They depend on the graph
// alone, so they are kept per thread, model and graph version and counted
// once, not once per box; the reference holds until the next call.
std::vector<interval_inference::variable_counts> const& constraint_counts(zeph::model const& m, std::size_t k);

}  // namespace zeph_im
