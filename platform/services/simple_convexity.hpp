#pragma once
// The convexity engine "Simple Convexity Detector": classifies a problem's
// objective and feasible set by composition rules over the node kinds.

#include <vector>

#include "api/inference_engine.hpp"
#include "api/statistic_info.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

class simple_convexity_statistics : public zeph::statistic_info {
 public:
  simple_convexity_statistics() : statistic_info(1.0, 0) {}
};

// Curvature of one node over the whole space of its variables.
enum class curvature { constant, linear, convex, concave, unknown };

// Every node's curvature, by node number. A node of degree <= 2 is convex
// (concave) when its constant Hessian is positive (negative) semidefinite;
// others follow the composition rules: non-negative sums keep the
// curvature, exp of a convex and log or sqrt of a concave argument keep it,
// squares, even powers, abs and norms of affine arguments are convex, max of
// convex and min of concave terms keep it. Anything else is unknown.
std::vector<curvature> curvatures(const zeph::model& m);

// Service "test and type", no parameters (others are ignored). Code 0 and
// two ints:
// "objective": 0 no objective or a constant one, 1 linear, 2 convex
//   quadratic, 3 convex otherwise, 4 concave (not linear), 5 unknown.
// "problem class": the classes the local-optimizer chooser sorts by:
//   0 convex with objective and constraints of degree <= 2 (linear and
//     convex quadratic programs), 3 convex otherwise (by composition),
//   1 not known to be convex.
// A constraint l <= g <= u keeps the feasible set convex when g is affine,
// or convex with l = -inf, or concave with u = +inf.
class simple_convexity : public zeph::inference_engine {
 public:
  explicit simple_convexity(gptr<zeph::work_node> const& node);

  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return statistics; }
  zeph::statistic_info cumulative_stat() override { return statistics; }

  simple_convexity_statistics statistics;
};

}  // namespace zeph_im
