#pragma once
// The structure engine "Structure Info": counts that describe a problem's
// size and algebraic structure, for engines that pick methods by them.

#include <vector>

#include "api/inference_engine.hpp"
#include "api/statistic_info.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

class structure_info_statistics : public zeph::statistic_info {
 public:
  structure_info_statistics() : statistic_info(1.0, 0) {}
};

// Service "info", no parameters. Code 0 and five entries, vectors of
// unsigned whose positions mean (classes as in algebraic_class: linear,
// quadratic, polynomial, rational = quotients of polynomials, other; a
// "bound" is a constraint on one variable alone, possibly scaled):
//
// "nodes":       0 nodes of the graph, 1 variable nodes, 2 constant nodes,
//                3 operator nodes.
// "variables":   0 variables, 1 integer variables, 2 variables with both
//                bounds finite, 3 variables with no finite bound.
// "objectives":  0 1 when the problem has an objective, 1 variables in the
//                objective, 2 bound (lower = upper) variables in it,
//                3 1 when the objective is constant, 4..11 reserved (0),
//                12 linear, 13 quadratic, 14 polynomial, 15 rational
//                (each 1 when the objective is of that class; a constant
//                objective counts as linear).
// "constraints": 0 constraints, 1 equalities (lower = upper), 2 others,
//                3 equality bounds, 4..8 equalities that are linear,
//                quadratic, polynomial, rational, other, 9 constraints
//                without variables, 10 constraints flagged linear,
//                11 one-sided inequalities, 12 two-sided inequalities,
//                13 inequality bounds, 14..18 inequalities that are linear,
//                quadratic, polynomial, rational, other.
// "derivatives": 0 structural non-zeros of the gradient of the objective
//                and the Jacobian of the constraints that are not bounds,
//                1 structural non-zeros of the Hessian of the objective
//                and all constraints, both triangles.
class structure_info : public zeph::inference_engine {
 public:
  explicit structure_info(gptr<zeph::work_node> const& node);

  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return statistics; }
  zeph::statistic_info cumulative_stat() override { return statistics; }

  structure_info_statistics statistics;
};

// The objective's node, or null when the problem has none.
const zeph::expression_node* objective_node(const zeph::model& m);

// The model of the engine's bound work node; a node without one is an
// inference_engine_exception naming the engine.
const zeph::model& engine_model(const zeph::inference_engine& engine);

}  // namespace zeph_im
