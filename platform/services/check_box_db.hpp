#pragma once
// The box-database check: compares a quantity of the box under work with a
// threshold.

#include "api/inference_engine.hpp"

namespace zeph_im {

// "check", "mode" (int 0), and entry 1 of the indexed families "cmp"
// (quantity: "obj diameter", "diameter", "min width"), "val" (double) and
// "mthd" (int 4: below the value): code 100 when the quantity of the box is
// below "val", else 0. An unknown quantity or method raises
// zeph::inference_engine_exception.
class check_box_db : public zeph::inference_engine {
 public:
  explicit check_box_db(gptr<zeph::work_node> const& node);

  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return stats; }
  zeph::statistic_info cumulative_stat() override { return stats; }

  zeph::statistic_info stats{1.0, 0};
};

}  // namespace zeph_im
