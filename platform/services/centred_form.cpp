/*
 * Bounds the objective over a box by its value at the centre plus the gradient's range times the
 * distance from the centre. centred_objective checks that this is allowed and gathers the parts,
 * and mean_value_form combines them. Wherever a condition fails the answer is the whole real line,
 * which is true but tells nothing.
 */
#include "platform/services/centred_form.hpp"

#include <cmath>
#include <limits>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/services/interval_gradients.hpp"

namespace zeph {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

bool inside(std::vector<interval> const& x, std::vector<interval> const& c) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!(x[i].lo <= c[i].lo && c[i].hi <= x[i].hi)) return false;
  return true;
}

}  // namespace

interval mean_value_form(interval const& fc, std::vector<interval> const& c, std::vector<interval> const& grad,
                         std::vector<interval> const& x) {
  interval const whole(-infinity, infinity);
  if (fc.is_empty() || c.size() != x.size() || grad.size() < x.size() || !inside(x, c)) return whole;
  interval r = fc;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (grad[i].is_empty()) return whole;
    // For x^2 on [1, 3] with centre 2, 4 + [2, 6] * [-1, 1] gives [-2, 10], which encloses the
    // true range [1, 9].
    r += grad[i] * (x[i] - c[i]);
  }
  return r;
}

interval centred_objective(model const& m, std::vector<interval> const& box) {
  interval const whole(-infinity, infinity);
  if (m.objective().empty()) return whole;
  variable_indicator const all = all_variables(m);
  node_value::reach seen = node_value::reach::smooth;
  recursive_short_cut_walk(m.objective(), interval_eval(box, nullptr, m, &all).report_reach(seen));
  // The mean value theorem needs a differentiable function over the whole box, so the walk over
  // the box comes first.
  if (seen != node_value::reach::smooth) return whole;
  std::vector<interval> c(box.size());
  for (std::size_t i = 0; i < box.size(); ++i) {
    if (!std::isfinite(box[i].lo) || !std::isfinite(box[i].hi)) return whole;
    c[i] = interval(box[i].safeguarded_mid());
  }
  // Even at a single point the evaluation uses intervals, so that rounding in the centre value
  // stays enclosed.
  interval const fc = recursive_short_cut_walk(m.objective(), interval_eval(c, nullptr, m, &all));
  return mean_value_form(fc, c, kept_gradients(m).of(m.objective(), box), box);
}

}  // namespace zeph
