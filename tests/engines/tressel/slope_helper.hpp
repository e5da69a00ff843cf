#pragma once
// Slopes of one function of a model at a centre over a box, as the
// relaxation generator computes them, and node ranges over a box.

#include <vector>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "engines/tressel/linrel_slope_eval.hpp"

namespace zeph::testing {

struct slope_result {
  func_islp_return_type value;
  std::vector<interval> slopes;  // by variable number
  slope_store slots;             // by node number
};

// The forward walk over the flat order where it applies, or the recursive
// walk alone when recursive_only. The slots are prepared afresh, or, with
// kept_slots, those of earlier calls are used as the relaxation generator
// uses them (sized, not prepared) and left there.
inline slope_result slopes_of(model const& m, model::walker root, std::vector<interval> const& ranges,
                              std::vector<double> const& center, bool recursive_only = false,
                              slope_store* kept_slots = nullptr) {
  slope_result r;
  std::vector<double> values(m.number_of_nodes(), 0.0);
  variable_indicator all(static_cast<int>(m.number_of_variables()));
  if (kept_slots) {
    r.slots = std::move(*kept_slots);
    r.slots.resize(m.number_of_nodes());
  } else {
    prepare_slope_store(m, r.slots);
  }
  func_islp_eval const forward(center, ranges, values, r.slots, m, all);
  r.value = recursive_only ? recursive_walk_only(root, forward) : recursive_short_cut_walk(root, forward);
  r.slopes.assign(m.number_of_variables(), interval(0.0));
  recursive_short_cut_walk(root, islp_eval(r.slots, r.slopes, m));
  if (kept_slots) *kept_slots = r.slots;
  return r;
}

// Natural interval ranges of every node over the variable box, by node number.
inline std::vector<interval> natural_ranges(model const& m, std::vector<interval> const& box) {
  std::vector<interval> ranges(m.number_of_nodes(), interval(0.0));
  for (unsigned k = 2; k < m.number_of_nodes(); ++k)
    ranges[k] = recursive_short_cut_walk(m.node_walker(k), interval_eval(box, nullptr, m, nullptr));
  return ranges;
}

}  // namespace zeph::testing
