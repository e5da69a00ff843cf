#pragma once
// Sizes the partials store: one slot per child for every node below the walk's
// start that has none yet.

#include <vector>

#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "platform/core/model.hpp"

namespace zeph {

using partials_store = std::vector<std::vector<interval>>;

class prep_id_eval final
    : public cached_forward_evaluator_base<partials_store*, expression_node, bool,
                                           model::walker> {
public:
  explicit prep_id_eval(partials_store& store) : cached_forward_evaluator_base(&store, nullptr) {}
  prep_id_eval(prep_id_eval const& o) : cached_forward_evaluator_base(o.eval_data, nullptr) {}

  // A node prepared before is passed over with everything below it.
  bool is_cached(expression_node const& n) override;
  void initialize() override {}
  int initialize(expression_node const& n) override;
  bool calculate_value(bool) override { return true; }
};

}  // namespace zeph
