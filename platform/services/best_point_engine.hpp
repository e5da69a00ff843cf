#pragma once
// The best-point engine: the best known upper bound of the global minimum.

#include "api/inference_engine.hpp"

namespace zeph_im {

// "find bound", "use unverified" (bool, default false): code 0 with "upper
// bound" (double) = the least value "f" among the feasible points of the
// table "point" (verified ones only, unless asked), and "x" (vector of
// double) = that point; code 1 when there is none. Values are in the
// model's minimization sense.
class best_point : public zeph::inference_engine {
 public:
  explicit best_point(gptr<zeph::work_node> const& node);

  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return stats; }
  zeph::statistic_info cumulative_stat() override { return stats; }

  zeph::statistic_info stats{1.0, 0};
};

}  // namespace zeph_im
