#pragma once
// The basic splitter: bisects the box under work in one variable.

#include <vector>

#include "api/inference_engine.hpp"
#include "platform/core/interval.hpp"

namespace zeph {
class model;
}

namespace zeph_im {

// The splitter's counters of objective, gradient and constraint-gradient
// evaluations.
class basic_split_statistics : public zeph::statistic_info {
 public:
  basic_split_statistics() = default;
  void calc_effectiveness(int) override { effectiveness = 1.0; }

  int nfev = 0;
  int ngev = 0;
  int ncgev = 0;
};

// The magnitude the split weighs a gradient component by: the larger end
// in absolute value (NaN for an empty one).
double gradient_magnitude(zeph::interval const& g);

// The original variable (by index among the original variables) the split
// of a box with those ranges cuts, given the objective gradient over it
// (by the same index; empty when there is none): of those whose range can
// be cut, the widest, or with a gradient the one of greatest width times
// gradient magnitude, unless that one is less than a tenth as wide as the
// widest: so every side of the boxes keeps shrinking. -1 when no range can
// be cut.
int smear_choice(zeph::model const& m, std::vector<zeph::interval> const& ranges,
                 std::vector<zeph::interval> const& gradient);

// "split", "direction selection rule" (string, "B"), optional "objgrad"
// (vector of interval, by original-variable index), optional "split
// variable" (int, an original-variable index): one split delta that bisects
// the original variable given, or when none is given or its range cannot be
// cut, the one smear_choice chooses from "objgrad". An unbounded range is
// cut at a finite point. Code 0 with the delta; code 1 and no delta when no
// range can be cut.
class basic_split : public zeph::inference_engine {
 public:
  explicit basic_split(gptr<zeph::work_node> const& node);

  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return last_call; }
  zeph::statistic_info cumulative_stat() override { return cumulative; }

  // Over all calls, and of the last call.
  basic_split_statistics cumulative;
  basic_split_statistics last_call;
  // The variable index split by the last call; -1 when it split nothing.
  int last_variable = -1;
};

// The point at which a range is cut: the midpoint of a bounded range, or
// where its orders of magnitude part when it spans many (0 inside it, else
// the geometric mean of its ends); for an unbounded one (an end at
// +-infinity or at the largest double) 0 when it lies inside, else outward
// of the finite end: 1 beyond an end below 1, ten times an end below 10,
// the end squared beyond (the midpoint when that cut falls outside). NaN
// when the range holds no point strictly between its ends.
double split_point(zeph::interval const& range);

// A finite point of a non-empty range to try as a candidate: the midpoint of
// a bounded range, the point nearest to 0 of an unbounded one (as for
// split_point, an end at the largest double counts as unbounded).
double moderate_point(zeph::interval const& range);

}  // namespace zeph_im
