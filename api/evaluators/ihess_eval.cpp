/*
 * Builds the bundle for interval Hessian-vector products and wires its three evaluators to shared
 * stores. The forward sweep reads the directions and fills the two stores, and the backward sweep
 * turns them into grad_out and hv_out.
 */
#include "api/evaluators/ihess_eval.hpp"

#include "api/evaluators/short_cut_walk.hpp"

namespace zeph_im {
namespace {

// Run before the count is converted to an unsigned size, where -1 would become a huge number.
std::size_t checked_count(int k) {
  if (k < 0)
    throw zeph::api_exception(zeph::api_data_error,
                              "ihess_eval: negative variable count " + std::to_string(k));
  return static_cast<std::size_t>(k);
}

diffI degree_one(diffI x) {
  x.setDeg(1);
  return x;
}

}  // namespace

// Members are built in the order of their declaration, so the stores and outputs exist before the
// evaluators that take their addresses. The seed pair (1, 0) makes the outputs the plain gradient
// and the plain product.
ihess_eval::ihess_eval(zeph::model const* model, std::vector<zeph::interval> const* ranges,
                       int k)
    : grad_out(checked_count(k), zeph::interval(0.0)),
      hv_out(checked_count(k), zeph::interval(0.0)),
      first_partials(model->number_of_nodes()),
      second_terms(model->number_of_nodes()),
      directions(checked_count(k), diffI(1)),
      changed(k),
      prep_eval(first_partials, second_terms),
      forward_eval({.directions = &directions,
                    .ranges = ranges,
                    .cache = nullptr,
                    .second_terms = &second_terms,
                    .first_partials = &first_partials,
                    .intersect_ranges = true,
                    .value = degree_one(diffI()),
                    .node_num = 0,
                    .node_extra = 0,
                    .previous = degree_one(diffI()),
                    .model = model,
                    .first_operand = degree_one(diffI()),
                    .child_index = 0}),
      backward_eval({.first_partials = &first_partials,
                     .second_terms = &second_terms,
                     .cache = nullptr,
                     .gradient = &grad_out,
                     .hessian_direction = &hv_out,
                     .model = model,
                     .adjoint = zeph::interval(1.0),
                     .second_adjoint = zeph::interval(0.0)}) {
  forward_eval.changed_vars = &changed;
  backward_eval.changed_vars = &changed;
  // Has to come before a forward sweep, which raises an error for a node with fewer slots than
  // children.
  zeph::recursive_short_cut_walk(model->entry(), prep_eval);
}

}  // namespace zeph_im
