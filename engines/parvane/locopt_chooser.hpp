#pragma once
// The local-optimizer chooser "Locopt Chooser": recommends one of nine
// local optimizer set-ups (by index) for a problem, from structural features
// probed once by outside engines and the nearest rows of built-in reference
// tables. Only set-ups 1 (Ipopt with exact second derivatives) and 2 (Ipopt
// with a limited-memory quasi-Newton Hessian) are ever recommended.

#include <vector>

#include "api/inference_engine.hpp"
#include "api/statistic_info.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

class locopt_chooser : public zeph::inference_engine {
 public:
  explicit locopt_chooser(gptr<zeph::work_node> const& node);

  bool update_engine(gptr<zeph::work_node> const& node) override;
  // Service "choose": "weight_sc" (double, default 1), "weight_fmin" (double,
  // default 1), "exclude_solvers" (9 bools, default none excluded). State
  // "SUCCESS", code 0 with information "choice" (int), or "NO APPLICABLE
  // SOLVERS FOUND", code -1.
  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return statistics; }
  zeph::statistic_info cumulative_stat() override { return statistics; }

  // Probes the bound work node with "Structure Info", "paid" (whose bound
  // deltas narrow the node), "Simple Convexity Detector" and "Simple
  // Differentiability Detector", and fills the feature members. Once, after
  // binding and before the first infer. An entry missing from an engine's
  // answer is an api_exception naming the engine and the entry.
  void get_structure_info();

  // Writes the 8 features and the 6 class codes into vectors sized 8 and 6.
  void set_feat_vals(std::vector<double>& features, std::vector<int>& classes) const;

  zeph::statistic_info statistics{1.0, 0};
  zeph::model const* model = nullptr;
  unsigned var_count = 0;
  unsigned node_count = 0;
  unsigned con_count_a = 0;  // bound constraints
  unsigned con_count_b = 0;  // equalities that are no bounds
  unsigned con_count_c = 0;  // inequalities that are no bounds
  int obj_type = 0;          // 0 none, 1 linear, 2 quadratic, 3 polynomial or rational, 4 other
  int con_type = 0;          // 0 none, then as the objective type, for the hardest constraint
  int conv_obj = 0;
  int prob_class = 0;
  double first_der_density = 0;
  double second_der_density = 0;
  int diff_class = 0;
  int proc_diff_class = 0;
};

// Entry `name` of an outside engine's answer; an api_exception naming the
// engine and the entry when it is missing.
zeph::basic_alltype const& probe_entry(zeph::ie_return_type const& answer, zeph::inference_engine const& engine,
                                       char const* name);
// Position k of the unsigned vector entry `name`, checked alike.
unsigned probe_position(zeph::ie_return_type const& answer, zeph::inference_engine const& engine, char const* name,
                        std::size_t k);

}  // namespace zeph_im
