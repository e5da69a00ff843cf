/*
 * Answers a bound query from stored points: it checks the service name, reads the points of the
 * work node's database, picks the best feasible one and returns its value and coordinates.
 */
#include "platform/services/best_point_engine.hpp"

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/services/point_records.hpp"

namespace zeph_im {

best_point::best_point(gptr<zeph::work_node> const& node) : inference_engine(node, "Best Point") {}

zeph::ie_return_type best_point::infer(zeph::control_data const& data) {
  if (!data.check_service("find bound")) throw zeph::inference_engine_exception(name + ": unknown service!");
  bool any_verification = false;
  data.assign("use unverified", any_verification, false);
  zeph::work_node const& node = **wnode;
  if (!node.dbase) return zeph::ie_return_type("no database", 1);
  // While any_verification is false, unverified points are passed over, so a better unverified
  // value cannot become the answered bound.
  auto const best = zeph::best_feasible_point(zeph::read_points(**node.dbase), any_verification);
  if (!best) return zeph::ie_return_type("no feasible point known", 1);
  zeph::ie_return_type answer("SUCCESS", 0);
  answer.set_information("upper bound", best->f, false);
  answer.set_information("x", best->x, false);
  return answer;
}

}  // namespace zeph_im
