#pragma once
// The differentiability engine "Simple Differentiability Detector": which
// non-smooth node kinds a problem uses, as written and once simplified.

#include "api/inference_engine.hpp"
#include "api/statistic_info.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

class simple_diff_statistics : public zeph::statistic_info {
 public:
  simple_diff_statistics() : statistic_info(1.0, 0) {}
};

// Differentiability classes: 0 smooth kinds only, 1 continuous but not
// everywhere differentiable (abs, min, max, norms), 2 discontinuous
// (conditionals and logical kinds, lookup and spline tables, integer
// variables).
int differentiability_class(const zeph::expression_node& n);

// Service "info", no parameters. Code 0 and two ints: "problem class", the
// largest class among all nodes of the graph, and "processed problem
// class", the largest among the nodes a simplification with constant
// folding keeps: those reached from the objective or a constraint that
// depend on a variable. The second is computed on the graph as it stands,
// since simplifying would renumber the nodes the work node's ranges refer to.
class simple_diff : public zeph::inference_engine {
 public:
  explicit simple_diff(gptr<zeph::work_node> const& node);

  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return statistics; }
  zeph::statistic_info cumulative_stat() override { return statistics; }

  simple_diff_statistics statistics;
};

}  // namespace zeph_im
