/*
 * Compares the least lower bound still open with fbest, and asks for the enclosure only if that
 * gap is met. Three sources feed this minimum. The part from solution boxes is kept between calls
 * and extended as boxes arrive.
 */
#include "quistor/gap_stop.hpp"

#include <cmath>

#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/problem_session.hpp"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A NaN bound proves nothing: the box may hold anything.
double known_low(double low) { return std::isnan(low) ? -infinity : low; }

zeph_hcs::problem_session const& session(search_context const& s) {
  return zeph_hcs::problem_session::of(s.db.get_local_copy());
}

}  // namespace

bool gap_stop::reached() {
  zeph_hcs::search_gap const& gap = s_.params.strat.gap;
  if (gap.exhaustive() || !std::isfinite(s_.fbest)) return false;
  if (!gap.met_by(least_bound_left(), s_.fbest)) return false;
  return zeph_hcs::enclosure_within_gap(session(s_), *s_.node, gap);
}

double gap_stop::least_bound_left() {
  double low = solutions_low();
  if (!cache_.leaves().empty()) low = std::fmin(low, cache_.leaves().begin()->second);
  zeph::work_node const& node = *s_.node;
  // Choosing a box takes it out of the cache, so its bound must be added here while the graph
  // still holds it.
  if (s_.graph->holds(node.node_id))
    low = std::fmin(low, known_low(zeph::objective_range(**node.model_handle, node.ranges).inf()));
  return low;
}

double gap_stop::solutions_low() {
  auto const& boxes = session(s_).solutions;
  // A purge drops boxes: read them all again.
  if (boxes.size() < solutions_read_) {
    solutions_read_ = 0;
    solutions_low_ = infinity;
  }
  // fmin ignores a NaN operand, so without known_low such a box would go uncounted.
  for (; solutions_read_ < boxes.size(); ++solutions_read_)
    solutions_low_ = std::fmin(solutions_low_, known_low(boxes[solutions_read_].objective.inf()));
  return solutions_low_;
}
