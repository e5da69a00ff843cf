#pragma once
// The three Hessian evaluators with the stores and outputs they share, so that
// an engine can compute interval Hessian-vector products with one forward and
// one backward sweep per product. The evaluators point into the bundle, so a
// bundle is built in place and never copied or moved.

#include <vector>

#include "api/evaluators/diffI.hpp"
#include "api/evaluators/ihess_backward_evaluator.hpp"
#include "api/evaluators/ihess_forward_evaluator.hpp"
#include "api/evaluators/ihess_preparation_evaluator.hpp"
#include "api/variable_indicator.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

class ihess_eval {
public:
  // k is the number of variables the products are taken over; ranges are the
  // node ranges the forward sweep narrows its values with.
  ihess_eval(zeph::model const* model, std::vector<zeph::interval> const* ranges, int k);
  ihess_eval(ihess_eval const&) = delete;
  ihess_eval& operator=(ihess_eval const&) = delete;

  std::vector<zeph::interval> grad_out;  // gradient times the seed
  std::vector<zeph::interval> hv_out;    // Hessian times direction times the seed
  zeph::ihess_node_store first_partials;
  zeph::ihess_node_store second_terms;
  std::vector<diffI> directions;
  zeph::variable_indicator changed;
  zeph::ihessPreparationEvaluator prep_eval;
  zeph::ihessForwardEvaluator forward_eval;
  zeph::ihessBackwardEvaluator backward_eval;
};

}  // namespace zeph_im
